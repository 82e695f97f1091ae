/*
 * Gathers the header's texts at the moment of the call, converting Qt's strings to the 8-bit form
 * the log uses.
 */
#include "LogHeader.h"

#include "ProgramText.h"

#include "platform/ProgramFile.h"
#include "sysinfo/SystemInfoUnit.h"

#include <QDateTime>
#include <QLocale>

TLogHeader CurrentLogHeader()
{
    // Read once, so that date and time can't fall on different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    TLogHeader header;
    header.ShortDate = ToBytes(locale.toString(now.date(), QLocale::ShortFormat));
    header.LongTime = ToBytes(locale.toString(now.time(), QLocale::LongFormat));
    header.ProgramFileName = platform::ExtractFileName(platform::ProgramFilePath());
    header.ProgramVersion = GetProgramVersionText();
    header.CompilerSettings = GetCompilerSettingsText();
    header.OSName = GetOSNameText();
    header.CpuDescription = GetCpuDescriptionText();
    header.CpuFeatures = GetCpuFeatureText();
    return header;
}
