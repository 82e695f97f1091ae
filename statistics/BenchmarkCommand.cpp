/*
 * Turns the benchmark's option texts into values and carries one run from its options to an exit
 * status. The longer RunBenchmarkCommand refuses bad options first, then measures the rows round
 * robin, with a callback that names the current item and estimates the time left. The rows and
 * results then move into one report, from which the table and the result files are both made. An
 * exception during the measurement ends the run with a message and status 1, before any table or
 * file is written. The shorter overload only picks the streams.
 */
#include "statistics/BenchmarkCommand.h"

#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "platform/OptionValues.h"
#include "platform/ProgramFile.h"
#include "platform/ResultFile.h"
#include "statistics/BenchmarkContext.h"
#include "statistics/BenchmarkMeasurement.h"
#include "statistics/BenchmarkReport.h"
#include "statistics/CoreClock.h"
#include "sysinfo/SystemInfoUnit.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

const std::vector<std::string>& ModeWords()
{
    // The position of a word is its meaning: ParseModeChoice uses it as an index into an array of
    // choices, so both must keep the same order.
    static const std::vector<std::string> words = {"throughput", "latency", "both"};
    return words;
}

std::optional<TModeChoice> ParseModeChoice(const std::string& text)
{
    const std::optional<std::size_t> index = platform::FindWord(text, ModeWords());
    if (!index)
        return std::nullopt;
    // "latency" is found at index 1 and so gives TModeChoice::Latency.
    return std::array{TModeChoice::Throughput, TModeChoice::Latency, TModeChoice::Both}[*index];
}

std::optional<int> ParseRepetitions(const std::string& text)
{
    const std::optional<std::uint64_t> value = platform::ParseDecimal(text, 1, MaxRepetitions);
    if (!value)
        return std::nullopt;
    // The upper bound of 1000 given to the parser is what lets this cast keep the value.
    return static_cast<int>(*value);
}

std::optional<double> ParseMinSeconds(const std::string& text)
{
    const std::optional<double> value = platform::ParseReal(text);
    // The negated test also refuses a NaN, which a plain "at most 0" test would let through.
    if (!value || !(*value > 0) || *value > MaxMinSeconds)
        return std::nullopt;
    return value;
}

namespace {

const char* const ProgramName = "arccos-bench";

std::string ItemText(const std::vector<TBenchmarkRow>& rows, const TMeasurementItem& item)
{
    // Row is an index into rows, so this text can be made only while rows still holds its
    // elements, that is, before they are moved into the report.
    const TBenchmarkRow& row = rows[item.Row];
    return row.Routine + " " + PrecisionWord(row.Precision) + " " + BenchmarkModeWord(item.Mode);
}

}  // namespace

int RunBenchmarkCommand(const TBenchmarkOptions& options, std::ostream& out, std::ostream& err, TProgressLine& progress)
{
    // The options can be filled in without the parsers above, so the ranges are checked here as
    // well, before any time is spent on measuring.
    if (options.Repetitions < 1 || options.Repetitions > MaxRepetitions) {
        err << ProgramName << ": --repetitions must be a whole number from 1 to " << MaxRepetitions << '\n';
        return 2;
    }
    if (!(options.MinSeconds > 0) || options.MinSeconds > MaxMinSeconds) {
        err << ProgramName << ": --min-time must be a number of seconds above 0 and at most " << MaxMinSeconds << '\n';
        return 2;
    }
    // Asked before the measurement, so that a refused set of result files costs no run; the status
    // found there is returned unchanged.
    if (const int status = platform::CheckResultFiles(options.Results, err); status != 0)
        return status;

    std::vector<TBenchmarkRow> rows = BenchmarkRows(options.Keep, options.RowOf);
    TBenchmarkReport report;
    // The row being measured, for the message of a fault it raises.
    std::string measuring;
    try {
        const double tscHz = GetCpuClockHz();
        // Constructed before the calibration and finished straight after the last repetition, so
        // that the span encloses the whole measurement.
        TCoreClockSpan coreClock;
        // The first flag is false only for Latency and the second only for Throughput, so Both
        // sets the two of them.
        const std::vector<TMeasurementItem> items = MeasurementItems(rows.size(), options.Modes != TModeChoice::Latency,
                                                                     options.Modes != TModeChoice::Throughput);
        // The time left: the calibration at its own pace (about a
        // repetition's time a row, before the first is done), then every
        // repetition at about --min-time, or at the pace of those done.
        const double repetitionsLeft = static_cast<double>(items.size()) * options.Repetitions;
        // Below 0 means that the phase has not begun. Each phase notes the elapsed time at its
        // first call, so that its pace leaves out whatever ran before it.
        double calibratingSince = -1, measuringSince = -1;
        std::vector<TItemResult> results =
            MeasureRoundRobin(rows, items, options.Repetitions, options.MinSeconds,
                              [&](int done, int total, const TMeasurementItem& item, bool calibrating) {
                                  // Kept outside the callback because the handler below needs it
                                  // to say which item a floating-point fault came from.
                                  measuring = ItemText(rows, item);
                                  const double elapsed = progress.ElapsedSeconds();
                                  std::optional<double> left;
                                  if (calibrating) {
                                      if (calibratingSince < 0)
                                          calibratingSince = elapsed;
                                      // The item being announced is not finished, hence done - 1.
                                      // At the first call that is 0, there is no pace, and
                                      // value_or supplies the guess: 30 items at 0.05 s give 1.5
                                      // s, and 150 repetitions still to come add 7.5 s, 9 s in
                                      // all. The repetitions are added whether the calibration's
                                      // share was guessed or paced.
                                      left = SecondsLeftAtPace(elapsed - calibratingSince, done - 1, total)
                                                 .value_or(static_cast<double>(total) * options.MinSeconds) +
                                             repetitionsLeft * options.MinSeconds;
                                  } else {
                                      if (measuringSince < 0)
                                          measuringSince = elapsed;
                                      // With done at 51 of 150 and 3 s gone in this phase, 50 are
                                      // finished and 3 * 100 / 50 = 6 s are left.
                                      left = SecondsLeftAtPace(elapsed - measuringSince, done - 1, total)
                                                 .value_or(static_cast<double>(total) * options.MinSeconds);
                                  }
                                  progress.Show(done, total, (calibrating ? "calibrating " : "") + measuring, left);
                              });
        const TCoreClock core = coreClock.Finish();
        progress.Finish();
        // rows and results are moved from here and must not be read afterwards; the report holds
        // them from now on.
        report = MakeBenchmarkReport(std::move(rows), std::move(results), options.Repetitions, options.MinSeconds,
                                     tscHz, core);
    } catch (const std::exception& e) {
        // Ends the progress line before the message is written. An exception from
        // MakeBenchmarkReport arrives after the Finish above, so Finish can be called twice in one
        // run.
        progress.Finish();
        // Only a floating-point fault is tied to an item by name, and the floating-point state is
        // reset before the program goes on.
        if (dynamic_cast<const platform::EMathError*>(&e)) {
            platform::ResetFloatingPoint();
            err << ProgramName << ": " << e.what() << " in " << measuring << '\n';
            return 1;
        }
        err << ProgramName << ": " << e.what() << '\n';
        return 1;
    }

    report.WallSeconds = progress.ElapsedSeconds();
    // The rates are in Hz and the context holds MHz: 3e9 becomes 3000. The processor and core
    // clock fields are not set by ReadBenchmarkContext, so they are filled in below, before the
    // table and the files are made from the context.
    TBenchmarkContext context = ReadBenchmarkContext(platform::ProgramFilePath(), report.TscHz * 1e-6);
    context.Processor = GetCpuDescriptionText();
    context.CoreClockMhz = report.CoreClock.Hz * 1e-6;
    context.CoreClockMethod = CoreClockMethodText(report.CoreClock.Method);
    out << platform::Report(*BenchmarkTableReporter(), context, report);
    out.flush();
    // Below the table as well, but said where errors go, for a script that
    // reads standard output only for the results.
    for (const TItemResult& result : report.Results)
        if (result.Failed())
            err << ProgramName << ": " << result.Error << '\n';

    // A failed row makes the status 1 once every file is written: the
    // others' results are in them.
    const bool written = platform::WriteResultFiles(options.Results, options.Reporters, context, report, err);
    // The files were written in a statement of their own, since a call to the right of || would be
    // skipped once a row had failed.
    return AnyResultFailed(report) || !written ? 1 : 0;
}

int RunBenchmarkCommand(const TBenchmarkOptions& options)
{
    // Progress goes to standard error in either case, so it never mixes with results on standard
    // output.
    TProgressLine progress(std::cerr, StandardErrorIsTerminal());
    // Standard output that holds the JSON or the CSV holds nothing else:
    // the table goes to stderr, where a reader of the pipe does not see it.
    const bool resultsOnStdout = !platform::OptionsOnStandardOutput(options.Results).empty();
    return RunBenchmarkCommand(options, resultsOnStdout ? std::cerr : std::cout, std::cerr, progress);
}
