// Start-up: the floating-point environment and the processor's identity come
// first, before the application object or any window exists.
#include "ApplicationSetup.h"
#include "BatchMode.h"
#include "CommandLine.h"
#include "Display.h"
#include "MainUnit.h"
#include "ProgramText.h"

#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/WindowTexts.h"
#include "worker/WorkerChild.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    // The program checking or measuring a routine from outside in a
    // process of its own.
    if (const std::optional<int> status = worker::RunInternalMode(argc, argv))
        return *status;
    InitializeKestrionCPUID();

    const TArguments& arguments = RememberProgramArguments(argc, argv);
    // --help, --version and the long commands need no window.
    if (const std::optional<int> status = RunLongOptions(arguments))
        return *status;

    const TBatchSwitches switches = ReadBatchSwitches(arguments);
    if (!PrepareDisplay()) {
        // No window can be shown: a batch command runs on the offscreen
        // platform, where nobody sees it; the window itself would be lost.
        if (switches.RunsCommand()) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        } else if (switches.Clear) {
            const TLogFileNames names = MakeLogFileNames();
            DeleteLogFiles(names.ValidationFileName, names.BenchmarkFileName);
            return 0;
        } else {
            const char* named = std::getenv("QT_QPA_PLATFORM");
            const std::string why = named != nullptr && *named != '\0'
                                        ? std::string(" (QT_QPA_PLATFORM=") + named + " cannot start here)"
                                        : std::string();
            std::fprintf(stderr,
                         "arccos-bench: no display to show the window on%s; the switches /B and /V run "
                         "unattended (see --help)\n",
                         why.c_str());
            return 1;
        }
    }

    // Validate All's log header will need the clock measurement, busy
    // waiting (20 ms with an invariant time-stamp counter, three quarters of
    // a second without): it starts now, on a processor of its own, while the
    // window comes up and the passes run.
    if (switches.Validate && !switches.Benchmark)
        StartCpuClockInBackground();
    // Qt is given the program's name alone: its own options (-style,
    // -reverse, -qwindowtitle, -platform, ...) must not act on the window;
    // QT_QPA_PLATFORM still chooses the platform.
    int qtArgc = 1;
    DropRuntimeDirNotice();
    QApplication application(qtArgc, argv);
    ReleaseDisplayProbe();
    SetupApplication();

    // Where nobody can answer a message box, an error ends the program.
    if (NobodyCanAnswer()) {
        TMainForm::SetErrorReporter([](const QString& message) {
            std::fprintf(stderr, "arccos-bench: %s\n", ToBytes(message).c_str());
            std::exit(1);
        });
    }

    TMainForm mainForm;
    mainForm.show();
    return application.exec();
}
