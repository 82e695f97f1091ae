#include "report/LogEntry.h"

#include "platform/Exceptions.h"
#include "platform/FileUpdate.h"

#include <optional>
#include <ostream>
#include <vector>

std::string LogHeaderLine1(const std::string& word, const TLogHeader& header)
{
    return "[" + header.ShortDate + " " + header.LongTime + "] Running \"" + header.ProgramFileName + "\" " + word +
           " version " + header.ProgramVersion + " with compiler settings: \"" + header.CompilerSettings + "\".";
}

std::string LogHeaderLine2(const TLogHeader& header)
{
    return "OS: \"" + header.OSName + "\". CPU :\"" + header.CpuDescription + " / " + header.CpuFeatures + "\".";
}

void WriteLogEntry(const std::string& fileName, const std::string& word, const TLogHeader& header,
                   const IReportLines& report, platform::TTextLines& logLines, std::ostream* unsaved)
{
    WriteLogEntry(
        fileName, word, [&header] { return header; }, report, logLines, unsaved);
}

namespace {

void WriteUnsavedEntry(std::ostream& out, const std::string& fileName, const std::string& word,
                       const TLogHeader& header, const std::vector<std::string>& reportLines)
{
    // Plain line feeds: this goes to a terminal or a script's log, not into
    // the log file's own format.
    out << "arccos-bench: the " << word << " log \"" << fileName << "\" was not written; its new entry:\n"
        << LogHeaderLine1(word, header) << '\n'
        << LogHeaderLine2(header) << '\n';
    for (const std::string& line : reportLines)
        out << line << '\n';
    out << std::flush;
}

}  // namespace

void WriteLogEntry(const std::string& fileName, const std::string& word, const std::function<TLogHeader()>& readHeader,
                   const IReportLines& report, platform::TTextLines& logLines, std::ostream* unsaved)
{
    logLines.Clear();
    const int count = report.Count();
    std::vector<std::string> reportLines;
    reportLines.reserve(static_cast<std::size_t>(count));
    std::size_t entrySize = 0;
    for (int i = 0; i < count; ++i) {
        reportLines.push_back(report.Line(i));
        entrySize += reportLines.back().size() + 2;
    }
    std::optional<TLogHeader> header;
    try {
        platform::TFileUpdate log(fileName);
        // The whole log is this one string: read with room for the entry
        // (its two header lines are a few hundred bytes), it grows without
        // a copy.
        const std::size_t kept = logLines.Assign(log.Read(entrySize + 4096));
        // Read only now: the date and time are those of the writing, and a
        // log that cannot be read fails before the processor is measured.
        header = readHeader();
        logLines.Append(LogHeaderLine1(word, *header));
        logLines.Append(LogHeaderLine2(*header));
        for (const std::string& line : reportLines)
            logLines.Append(line);
        logLines.Append(std::string());
        log.Replace(logLines.Bytes(), kept);
    } catch (const platform::EInOutError&) {
        if (unsaved) {
            if (!header)
                header = readHeader();
            WriteUnsavedEntry(*unsaved, fileName, word, *header, reportLines);
        }
        throw;
    }
}
