#pragma once
// Every output of a measurement's results (its table, JSON, CSV, a picture)
// is a reporter: told where the run took place, handed the rows, and asked
// at the end for the output's bytes. A command keeps one table of the
// formats it writes, keyed by the option that asks for each, and writes
// every file given the same way, so a new format is a reporter and one
// entry in that table; the command itself names no format.
#include "platform/ResultFile.h"

#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

template <class TContext, class TRows>
class TReporter {
public:
    virtual ~TReporter() = default;
    virtual void Context(const TContext& context) = 0;
    virtual void Rows(const TRows& rows) = 0;
    // The output's bytes; raises when they cannot be made (a picture Qt
    // cannot draw).
    virtual std::string Finish() = 0;
};

// One format a command writes: the option that asks for it ("--json") and
// its reporter for a file of that name (a picture's format follows it).
template <class TContext, class TRows>
struct TReporterEntry {
    std::string Option;
    std::function<std::unique_ptr<TReporter<TContext, TRows>>(const std::string& file)> Make;
};

template <class TContext, class TRows>
using TReporterTable = std::vector<TReporterEntry<TContext, TRows>>;

// A result file asked for: the option and its FILE.
struct TResultFile {
    std::string Option;
    std::string File;
};

// The output of one reporter over the context and the rows.
template <class TContext, class TRows>
std::string Report(TReporter<TContext, TRows>& reporter, const TContext& context, const TRows& rows)
{
    reporter.Context(context);
    reporter.Rows(rows);
    return reporter.Finish();
}

// The options of the files that are standard output, as "--json".
std::vector<std::string> OptionsOnStandardOutput(const std::vector<TResultFile>& files);

// Before anything is measured: 2 for files that would mix on standard
// output and for two options that name one file (also by different paths
// to it), 1 for a file that cannot be written, the message on err after the
// program's name; 0 when every file can be written.
int CheckResultFiles(const std::vector<TResultFile>& files, std::ostream& err);

// Writes each file with the reporter of its option, in the order given. A
// file that fails is said on err ("cannot write FILE: ..."), and the others
// are written still; false when any failed.
template <class TContext, class TRows>
bool WriteResultFiles(const std::vector<TResultFile>& files, const TReporterTable<TContext, TRows>& table,
                      const TContext& context, const TRows& rows, std::ostream& err)
{
    bool written = true;
    for (const TResultFile& file : files)
        for (const TReporterEntry<TContext, TRows>& entry : table) {
            if (entry.Option != file.Option)
                continue;
            std::string error;
            try {
                const std::unique_ptr<TReporter<TContext, TRows>> reporter = entry.Make(file.File);
                const std::string bytes = Report(*reporter, context, rows);
                if (WriteResultFile(file.File, bytes, error))
                    continue;
            } catch (const std::exception& e) {
                error = "cannot write " + file.File + ": " + e.what();
            }
            err << "arccos-bench: " << error << '\n';
            written = false;
        }
    return written;
}

// The options of the table, as a command lists the shared options it takes.
template <class TContext, class TRows>
std::vector<std::string> ReporterOptions(const TReporterTable<TContext, TRows>& table)
{
    std::vector<std::string> options;
    for (const TReporterEntry<TContext, TRows>& entry : table)
        options.push_back(entry.Option);
    return options;
}

}  // namespace platform
