#include "LogHeader.h"

#include "platform/ProgramFile.h"
#include "sysinfo/SystemInfoUnit.h"

#include <QDateTime>
#include <QLocale>

TLogHeader CurrentLogHeader()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    TLogHeader header;
    header.ShortDate = locale.toString(now.date(), QLocale::ShortFormat).toLocal8Bit().toStdString();
    header.LongTime = locale.toString(now.time(), QLocale::LongFormat).toLocal8Bit().toStdString();
    header.ProgramFileName = platform::ExtractFileName(platform::ProgramFilePath());
    header.ProgramVersion = GetProgramVersionText();
    header.CompilerSettings = GetCompilerSettingsText();
    header.OSName = GetOSNameText();
    header.CpuDescription = GetCpuDescriptionText();
    header.CpuFeatures = GetCpuFeatureText();
    return header;
}
