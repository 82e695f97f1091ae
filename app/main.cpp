// Start-up: the floating-point environment and the processor's identity come
// first, before the application object or any window exists.
#include "ApplicationSetup.h"
#include "BatchMode.h"
#include "CommandLine.h"
#include "Display.h"
#include "MainUnit.h"

#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    InitializeKestrionCPUID();

    const TArguments& arguments = RememberProgramArguments(argc, argv);
    // --help, --version and the long commands need no window.
    if (const std::optional<int> status = RunLongOptions(arguments))
        return *status;

    // A batch run on a machine without a display has no window system to
    // talk to; it runs on the offscreen platform instead.
    const TBatchSwitches switches = ReadBatchSwitches(arguments);
    if ((switches.Clear || switches.RunsCommand()) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")
        && !std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    QApplication application(argc, argv);
    SetupApplication();

    // Where nobody can answer a message box, an error ends the program.
    if (NobodyCanAnswer()) {
        TMainForm::SetErrorReporter([](const QString& message) {
            std::fprintf(stderr, "arccos-bench: %s\n", message.toLocal8Bit().constData());
            std::exit(1);
        });
    }

    TMainForm mainForm;
    mainForm.show();
    return application.exec();
}
