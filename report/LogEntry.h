#pragma once
// One entry of the benchmark or the validation log: two header lines, every
// line of the report panel, one empty line, appended to what the file holds.
#include "platform/TextLines.h"
#include "report/ReportPanel.h"

#include <functional>
#include <iosfwd>
#include <string>

inline constexpr const char* BenchmarkLogWord = "benchmark";
inline constexpr const char* ValidationLogWord = "validation";

// The texts of the two header lines, gathered by the caller.
struct TLogHeader {
    std::string ShortDate;
    std::string LongTime;
    std::string ProgramFileName;
    std::string ProgramVersion;
    std::string CompilerSettings;
    std::string OSName;
    std::string CpuDescription;
    std::string CpuFeatures;
};

// [date time] Running "program" <word> version v with compiler settings: "s".
std::string LogHeaderLine1(const std::string& word, const TLogHeader& header);

// OS: "os". CPU :"description / features".
std::string LogHeaderLine2(const TLogHeader& header);

// Empties logLines, loads the file into it when the file exists, appends the
// entry and saves the whole list over the file, holding the file's lock from
// the loading to the saving, so that another writer's entry is never lost.
// A file that cannot be read or written raises EInOutError, and the old file
// stays as it was; the entry then goes to unsaved (when given) before the
// error leaves, one line of its own naming the file, then the entry's lines,
// so that a run nobody watches is not lost with the log.
void WriteLogEntry(const std::string& fileName, const std::string& word, const TLogHeader& header,
                   const IReportLines& report, platform::TTextLines& logLines, std::ostream* unsaved = nullptr);

// The same with the header texts read after the existing file is loaded,
// the order in which a log entry is made.
void WriteLogEntry(const std::string& fileName, const std::string& word, const std::function<TLogHeader()>& readHeader,
                   const IReportLines& report, platform::TTextLines& logLines, std::ostream* unsaved = nullptr);
