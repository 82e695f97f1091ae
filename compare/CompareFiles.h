#pragma once
// The result files --compare reads back: the program's own --benchmark JSON
// (Google Benchmark's shape, an entry per repetition) and --accuracy JSON,
// each reduced to what a comparison shows of it.
#include "variants/Precision.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace compare {

enum class TFileKind { Benchmark, Accuracy };

// "benchmark" or "accuracy", as the messages and the JSON name a kind.
const char* FileKindWord(TFileKind kind);

// Where and when a file's results were measured, as its context holds it;
// a text the file has nothing for is empty. A benchmark file names the host
// and its processors' rate, not the processor's description, and neither
// kind names the other's clock: the files are read as they are.
struct TFileContext {
    std::string Processor;
    std::string CoreClock;  // "2130.7 MHz (dependent-add chain)"
    std::string Date;
    std::string Version;
};

// One routine's timings in a benchmark file: the real time per call of
// each repetition in nanoseconds, and their median. A file of aggregates
// alone (Google Benchmark's --benchmark_report_aggregates_only) has its
// median and no repetitions.
struct TBenchmarkFigures {
    std::vector<double> Repetitions;
    double Median = 0;
};

// One routine's figures in an accuracy file.
struct TAccuracyFigures {
    // The largest error of the stored result in ulps, as a decimal text:
    // the file's "max_ulp_exact" where it has one, else its "max_ulp"
    // ("inf", "nan" as they stand).
    std::string MaxUlp;
    std::uint64_t Arguments = 0;
    std::uint64_t Misrounded = 0;
    std::string WorstArgumentHex;
    std::string WorstArgument;  // decimal
};

// A row is known by its routine, precision and mode: for a benchmark the
// mode it was timed in ("throughput", "latency"), for accuracy the rounding
// mode of the check ("nearest" where the file names none).
struct TRowKey {
    std::string Routine;
    TPrecision Precision = TPrecision::Single;
    std::string Mode;
    bool operator==(const TRowKey&) const = default;
};

// "ArcCos_QV_IA32_1 Double throughput": how the messages name a row.
std::string RowName(const TRowKey& key);

struct TFileRow {
    TRowKey Key;
    // Why the routine's measurement failed; empty when it has figures.
    std::string Error;
    TBenchmarkFigures Benchmark;
    TAccuracyFigures Accuracy;
};

struct TResultFile {
    std::string Name;
    TFileKind Kind = TFileKind::Benchmark;
    TFileContext Context;
    std::vector<TFileRow> Rows;
};

// A file that cannot be compared; the message names the file.
class EInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file of that name from its bytes. Raises EInputError for a file that
// is not JSON, is neither kind, or has a row the kind does not allow (no
// routine, an unknown precision, the same row twice, a figure of the wrong
// type).
TResultFile ParseResultFile(const std::string& name, const std::string& bytes);

// The same, read from the file; a file that cannot be read raises too.
TResultFile ReadResultFile(const std::string& name);

}  // namespace compare
