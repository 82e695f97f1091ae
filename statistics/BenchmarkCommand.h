#pragma once
// `arccos-bench --benchmark`: every x87 routine and the C library's inverse
// cosine of each precision, repeated round robin, as a table on standard
// output and, when asked, as Google Benchmark JSON and as CSV. Beside the
// window's benchmark runs, which stay as they are.
#include "platform/ProgressLine.h"
#include "platform/ResultReporter.h"
#include "statistics/BenchmarkReporters.h"
#include "statistics/BenchmarkRows.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

enum class TModeChoice { Throughput, Latency, Both };

constexpr int DefaultRepetitions = 5;
constexpr int MaxRepetitions = 1000;
// A run of all fifteen rows in both modes, five repetitions each, takes
// about 9 s: 150 repetitions of 0.05 s, the calibration and the clock
// measurements. Longer repetitions give no steadier figures, rather less
// steady ones: the longer the run, the more the machine's speed drifts
// between the repetitions of a row (0.3 s, 48 s in all, had a median cv of
// 1.75 % where 0.05 s had 0.93 %, measured in turn).
constexpr double DefaultMinSeconds = 0.05;
constexpr double MaxMinSeconds = 60;

struct TBenchmarkOptions {
    bool Asked = false;  // --benchmark given
    int Repetitions = DefaultRepetitions;
    TModeChoice Modes = TModeChoice::Both;
    double MinSeconds = DefaultMinSeconds;
    // The result files asked for, in the order they are written, each by
    // the reporter of its option in Reporters (to which the layer that
    // draws adds the picture's).
    std::vector<platform::TResultFile> Results;
    TBenchmarkReporters Reporters = BenchmarkReporters();
    // Which routines, by name; every one when empty.
    std::function<bool(const std::string&)> Keep;
    // How a routine's row is made: RoutineRow when empty. The program gives
    // one that measures a routine from outside in a worker process.
    std::function<TBenchmarkRow(const TRoutine&)> RowOf;
};

// The words of --mode, in the order of TModeChoice.
const std::vector<std::string>& ModeWords();
// "throughput", "latency" or "both", in any letter case; nothing for
// anything else.
std::optional<TModeChoice> ParseModeChoice(const std::string& text);
// A whole number from 1 to MaxRepetitions, in decimal digits alone.
std::optional<int> ParseRepetitions(const std::string& text);
// Seconds above 0 and at most MaxMinSeconds, in any notation strtod reads
// ("0.05", ".05", "5e-2").
std::optional<double> ParseMinSeconds(const std::string& text);

// Runs the benchmark and prints its table to out; errors go to err with the
// program's name. Returns the exit status: 0, 1 when a result file cannot be
// written or the measurement fails, 2 for options out of range and for two
// result files that are one. A row that
// failed in a mode (a routine from outside whose worker failed) is in the
// table and the files as failed, its message on err too, and makes the
// status 1 after everything else is written.
int RunBenchmarkCommand(const TBenchmarkOptions& options, std::ostream& out, std::ostream& err,
                        TProgressLine& progress);

// The same on standard output and standard error, with a progress line where
// standard error is a terminal.
int RunBenchmarkCommand(const TBenchmarkOptions& options);
