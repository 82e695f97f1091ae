#include "BatchRunner.h"

#include "BatchMode.h"
#include "MainCommands.h"

#include "platform/Exceptions.h"
#include "platform/ProgressLine.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

TBatchRunner::TBatchRunner(QWidget& window, TMainCommands& commands, TRunGuarded runGuarded)
    : window_(window), commands_(commands), runGuarded_(std::move(runGuarded))
{
}

void TBatchRunner::Run()
{
    const TBatchSwitches switches = ReadBatchSwitches(ProgramArguments());
    if (switches.Clear)
        DeleteLogFiles(commands_.ValidationFileName(), commands_.BenchmarkFileName());

    void (TMainCommands::*command)() = nullptr;
    if (switches.Benchmark)
        command = &TMainCommands::BenchmarkAll;
    else if (switches.Validate)
        command = &TMainCommands::ValidateAll;
    if (!command)
        return;
    // A log that cannot take the entry is said before the minutes of
    // measuring, not after them.
    if (!runGuarded_([this] { CheckLog(); }))
        return;

    window_.show();
    // Drawn once, taking no input while it is.
    window_.setEnabled(false);
    QCoreApplication::processEvents();
    window_.setEnabled(true);
    // An error leaves the command before the end: it is shown and the
    // program stays open for the user.
    // Someone watching at a terminal sees how far Benchmark All has come;
    // a script's or a log's stderr receives nothing new.
    TProgressLine progress(std::cerr, switches.Benchmark && StandardErrorIsTerminal());
    commands_.StartBatchRun(&progress);
    const bool ended = runGuarded_([this, command] { (commands_.*command)(); });
    commands_.EndBatchRun();
    progress.Finish();
    if (ended) {
        std::fflush(nullptr);
        std::exit(0);
    }
}

void TBatchRunner::CheckLog() const
{
    const bool benchmark = ReadBatchSwitches(ProgramArguments()).Benchmark;
    std::string message;
    if (!CanWriteLogFile(benchmark ? commands_.BenchmarkFileName() : commands_.ValidationFileName(), message))
        throw platform::EInOutError(message);
}
