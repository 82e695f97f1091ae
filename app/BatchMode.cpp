#include "BatchMode.h"

#include "MainUnit.h"

#include "platform/TextFile.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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

bool HasBatchSwitch(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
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
}
