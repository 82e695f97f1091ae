/*
 * Turns the text of the benchmark's options into values and runs the benchmark. The parsers return
 * nothing for text they refuse and leave the message to their caller. A run checks its options and
 * output paths first, then measures the rows round robin and builds one report, from which the
 * table and the JSON, CSV and picture files asked for are written. It returns 2 for an option out
 * of range, 1 for a failure and 0 otherwise.
 */
#include "benchmark/BenchmarkCommand.h"

#include "benchmark/BenchmarkContext.h"
#include "benchmark/BenchmarkCsv.h"
#include "benchmark/BenchmarkJson.h"
#include "benchmark/BenchmarkMeasurement.h"
#include "benchmark/BenchmarkReport.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "platform/ProgramFile.h"
#include "platform/ResultFile.h"
#include "sysinfo/SystemInfoUnit.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

std::optional<TModeChoice> ParseModeChoice(const std::string& text)
{
    if (text == "throughput")
        return TModeChoice::Throughput;
    if (text == "latency")
        return TModeChoice::Latency;
    if (text == "both")
        return TModeChoice::Both;
    return std::nullopt;
}

std::optional<int> ParseRepetitions(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    // Parsing stops at the first character that is no digit, so the end pointer must be compared
    // too: "12x" gives 12 with the pointer on the x and is refused. A number too large for int
    // comes back as an error, and "-3" parses but falls below 1.
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || value < 1 || value > MaxRepetitions)
        return std::nullopt;
    return value;
}

std::optional<double> ParseMinSeconds(const std::string& text)
{
    // Digits and at most one point: no sign, exponent, "inf" or "nan".
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // "1.2.3" passes the character check above, but parsing stops at its second point, so it is
    // refused here, as is a lone point.
    if (result.ec != std::errc() || result.ptr != end || !(value > 0) || value > MaxMinSeconds)
        return std::nullopt;
    return value;
}

namespace {

const char* const ProgramName = "arccos-bench";

std::string ItemText(const std::vector<TBenchmarkRow>& rows, const TMeasurementItem& item)
{
    const TBenchmarkRow& row = rows[item.Row];
    return row.Routine + " " + PrecisionWord(row.Precision) + " " + BenchmarkModeWord(item.Mode);
}

}  // namespace

int RunBenchmarkCommand(const TBenchmarkOptions& options, std::ostream& out, std::ostream& err,
                        TProgressLine& progress)
{
    if (options.Repetitions < 1 || options.Repetitions > MaxRepetitions) {
        err << ProgramName << ": --repetitions must be a whole number from 1 to " << MaxRepetitions << '\n';
        return 2;
    }
    // Written as a negation so that a NaN, which compares false with everything, is refused too.
    if (!(options.MinSeconds > 0) || options.MinSeconds > MaxMinSeconds) {
        err << ProgramName << ": --min-time must be a number of seconds above 0 and at most "
            << MaxMinSeconds << '\n';
        return 2;
    }
    // Tried before measuring, so that a path found unwritable ends the command at once and not
    // after the whole run.
    for (const std::string* file : {&options.JsonFile, &options.CsvFile, &options.PlotFile}) {
        std::string error;
        if (!file->empty() && !platform::CanWriteResultFile(*file, error)) {
            err << ProgramName << ": cannot write " << *file << ": " << error << '\n';
            return 1;
        }
    }

    std::vector<TBenchmarkRow> rows = BenchmarkRows(options.Keep);
    TBenchmarkReport report;
    // The row being measured, for the message of a fault it raises.
    std::string measuring;
    try {
        const double tscHz = GetCpuClockHz();
        // Each mode is on unless the other was chosen alone: Both gives true and true, Latency
        // gives false and true.
        const std::vector<TMeasurementItem> items =
            MeasurementItems(rows.size(), options.Modes != TModeChoice::Latency,
                             options.Modes != TModeChoice::Throughput);
        std::vector<TItemResult> results = MeasureRoundRobin(
            rows, items, options.Repetitions, options.MinSeconds,
            [&](int done, int total, const TMeasurementItem& item, bool calibrating) {
                measuring = ItemText(rows, item);
                progress.Show(done, total, (calibrating ? "calibrating " : "") + measuring);
            });
        progress.Finish();
        // The rows may be moved only now, since the progress callback reads them by reference
        // during the measurement.
        report = MakeBenchmarkReport(std::move(rows), std::move(results), options.Repetitions,
                                     options.MinSeconds, tscHz);
    } catch (const std::exception& e) {
        progress.Finish();
        // For a math error the message adds the item last reported to the callback, so that the
        // user learns which routine, precision and mode was being measured.
        if (dynamic_cast<const platform::EMathError*>(&e)) {
            platform::ResetFloatingPoint();
            err << ProgramName << ": " << e.what() << " in " << measuring << '\n';
            return 1;
        }
        err << ProgramName << ": " << e.what() << '\n';
        return 1;
    }

    WriteBenchmarkTable(out, report);
    out.flush();

    // From here on a failure sets the status but does not return, so that one failed file does not
    // cost the others.
    int status = 0;
    if (!options.JsonFile.empty()) {
        std::ostringstream json;
        WriteBenchmarkJson(json, ReadBenchmarkContext(platform::ProgramFilePath(), report.TscHz * 1e-6), report);
        std::string error;
        if (!platform::WriteResultFile(options.JsonFile, json.str(), error)) {
            err << ProgramName << ": " << error << '\n';
            status = 1;
        }
    }
    if (!options.CsvFile.empty()) {
        std::ostringstream csv;
        WriteBenchmarkCsv(csv, report);
        std::string error;
        if (!platform::WriteResultFile(options.CsvFile, csv.str(), error)) {
            err << ProgramName << ": " << error << '\n';
            status = 1;
        }
    }
    if (!options.PlotFile.empty()) {
        std::string error;
        // Drawing happens inside the try as well, so an exception from it gives a message and
        // status 1 instead of leaving the command.
        try {
            if (!platform::WriteResultFile(options.PlotFile, options.DrawPlot(report), error)) {
                err << ProgramName << ": " << error << '\n';
                status = 1;
            }
        } catch (const std::exception& e) {
            err << ProgramName << ": cannot write " << options.PlotFile << ": " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}

int RunBenchmarkCommand(const TBenchmarkOptions& options)
{
    // Progress and errors go to standard error, which keeps standard output to the table when it
    // is redirected.
    TProgressLine progress(std::cerr, StandardErrorIsTerminal());
    return RunBenchmarkCommand(options, std::cout, std::cerr, progress);
}
