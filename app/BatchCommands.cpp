// The batch-mode handler: the switches C, B and V acted on once the window
// is shown.
#include "BatchMode.h"
#include "MainUnit.h"

#include "platform/Exceptions.h"
#include "platform/ProgressLine.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>

void TMainForm::WMBatchMode()
{
    const TBatchSwitches switches = ReadBatchSwitches(ProgramArguments());
    if (switches.Clear)
        DeleteLogFiles(ValidationFileName, BenchmarkFileName);

    void (TMainForm::*command)() = nullptr;
    if (switches.Benchmark)
        command = &TMainForm::BenchmarkAllButtonClick;
    else if (switches.Validate)
        command = &TMainForm::ValidateAllButtonClick;
    if (!command)
        return;
    // A log that cannot take the entry is said before the minutes of
    // measuring, not after them.
    if (!RunCommand(&TMainForm::CheckBatchLog))
        return;

    show();
    // Drawn once, taking no input while it is.
    setEnabled(false);
    QCoreApplication::processEvents();
    setEnabled(true);
    // An error leaves the command before the end: it is shown and the
    // program stays open for the user.
    // Someone watching at a terminal sees how far Benchmark All has come;
    // a script's or a log's stderr receives nothing new.
    TProgressLine progress(std::cerr, switches.Benchmark && StandardErrorIsTerminal());
    batchProgress_ = &progress;
    batchRun_ = true;
    const bool ended = RunCommand(command);
    batchRun_ = false;
    progress.Finish();
    batchProgress_ = nullptr;
    if (ended) {
        std::fflush(nullptr);
        std::exit(0);
    }
}

void TMainForm::CheckBatchLog()
{
    const bool benchmark = ReadBatchSwitches(ProgramArguments()).Benchmark;
    std::string message;
    if (!CanWriteLogFile(benchmark ? BenchmarkFileName : ValidationFileName, message))
        throw platform::EInOutError(message);
}
