#include "BatchMode.h"

#include "MainUnit.h"

#include "platform/TextFile.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
QStringList& RememberedArguments()
{
    static QStringList arguments;
    return arguments;
}
}  // namespace

void RememberProgramArguments(int argc, char** argv)
{
    QStringList& arguments = RememberedArguments();
    arguments.clear();
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
}

QStringList ProgramArguments()
{
    const QStringList& remembered = RememberedArguments();
    return remembered.isEmpty() ? QCoreApplication::arguments() : remembered;
}

bool FindCmdLineSwitch(const QStringList& arguments, QChar letter)
{
    const QString wanted(letter);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.size() == 2 && (argument[0] == u'-' || argument[0] == u'/')
            && QString::compare(argument.mid(1), wanted, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool HasBatchSwitch()
{
    const QStringList arguments = ProgramArguments();
    return FindCmdLineSwitch(arguments, u'B') || FindCmdLineSwitch(arguments, u'V')
           || FindCmdLineSwitch(arguments, u'C');
}

bool NobodyCanAnswer()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void TMainForm::WMBatchMode()
{
    const QStringList arguments = ProgramArguments();
    if (FindCmdLineSwitch(arguments, u'C')) {
        // Whether a deletion worked is not examined: a log that cannot be
        // deleted simply stays.
        if (platform::FileExists(ValidationFileName))
            ::unlink(ValidationFileName.c_str());
        if (platform::FileExists(BenchmarkFileName))
            ::unlink(BenchmarkFileName.c_str());
    }

    void (TMainForm::*command)() = nullptr;
    if (FindCmdLineSwitch(arguments, u'B'))
        command = &TMainForm::BenchmarkAllButtonClick;
    else if (FindCmdLineSwitch(arguments, u'V'))
        command = &TMainForm::ValidateAllButtonClick;
    if (!command)
        return;

    show();
    // Drawn once, taking no input while it is.
    setEnabled(false);
    QCoreApplication::processEvents();
    setEnabled(true);
    // An error leaves the command before the end: it is shown and the
    // program stays open for the user.
    if (RunCommand(command)) {
        std::fflush(nullptr);
        std::exit(0);
    }
}
