/*
 * Appends one run's entry to a text log: two header lines, the report's lines, then an empty line.
 * The log is loaded whole into the caller's list, extended there and saved back whole, so
 * afterwards the list holds the complete log. Saving comes last, so an exception from an earlier
 * step leaves the file as it was.
 */
#include "benchmark/LogEntry.h"

std::string LogHeaderLine1(const std::string& word, const TLogHeader& header)
{
    return "[" + header.ShortDate + " " + header.LongTime + "] Running \"" +
           header.ProgramFileName + "\" " + word + " version " + header.ProgramVersion +
           " with compiler settings: \"" + header.CompilerSettings + "\".";
}

std::string LogHeaderLine2(const TLogHeader& header)
{
    return "OS: \"" + header.OSName + "\". CPU :\"" + header.CpuDescription + " / " +
           header.CpuFeatures + "\".";
}

void WriteLogEntry(const std::string& fileName, const std::string& word,
                   const TLogHeader& header, const platform::IReportLines& report,
                   platform::TStringList& logLines)
{
    // Capturing by reference is enough, as the other overload calls the function before it
    // returns.
    WriteLogEntry(fileName, word, [&header] { return header; }, report, logLines);
}

void WriteLogEntry(const std::string& fileName, const std::string& word,
                   const std::function<TLogHeader()>& readHeader, const platform::IReportLines& report,
                   platform::TStringList& logLines)
{
    // A log that does not exist yet starts from an empty list, whatever the caller left in it.
    logLines.clear();
    if (platform::FileExists(fileName))
        logLines = platform::LoadLines(fileName);
    // Read only now: the date and time are those of the writing, and a log
    // that cannot be read fails before the processor is measured.
    const TLogHeader header = readHeader();
    logLines.push_back(LogHeaderLine1(word, header));
    logLines.push_back(LogHeaderLine2(header));
    const int count = report.Count();
    for (int i = 0; i < count; ++i)
        logLines.push_back(report.Line(i));
    logLines.push_back(std::string());
    platform::SaveLines(fileName, logLines);
}
