#pragma once
// What a command-line benchmark found, and its table: a row per routine,
// precision and mode, with the time per call over the repetitions, the
// cycles per call and the rank within the precision and mode.
#include "statistics/BenchmarkContext.h"
#include "statistics/BenchmarkMeasurement.h"
#include "statistics/BenchmarkStatistics.h"
#include "statistics/CoreClock.h"

#include <ostream>
#include <string>
#include <vector>

struct TBenchmarkReport {
    std::vector<TBenchmarkRow> Rows;
    std::vector<TItemResult> Results;
    // By result: the statistics of the real and processor times per call,
    // and the rank of the real time's median among the results of the same
    // precision and mode. A failed result has none: its statistics are of
    // no sample (all 0, Count 0, which no output shows) and its rank 0, and
    // the others rank among themselves as if it were not there.
    std::vector<TSampleStatistics> RealNs;
    std::vector<TSampleStatistics> CpuNs;
    std::vector<TRank> Ranks;
    // Whether the ranks come from the U test (false: too few repetitions for
    // it, by median alone).
    bool RanksTested = false;
    int Repetitions = 0;
    double MinSeconds = 0;
    // The time-stamp counter's rate in hertz, from the clock measurement.
    double TscHz = 0;
    // The core's clock, which the cycles are counted in.
    TCoreClock CoreClock;
    // Seconds the whole run took; 0 when not known.
    double WallSeconds = 0;
};

TBenchmarkReport MakeBenchmarkReport(std::vector<TBenchmarkRow> rows, std::vector<TItemResult> results, int repetitions,
                                     double minSeconds, double tscHz, const TCoreClock& coreClock);

// Whether any result failed: the command then ends with status 1.
bool AnyResultFailed(const TBenchmarkReport& report);

// "<routine>/<precision>/<mode>", as the JSON names a benchmark.
std::string BenchmarkName(const TBenchmarkReport& report, std::size_t result);

// Nanoseconds to core cycles at the report's core clock.
double CyclesPerCall(const TBenchmarkReport& report, double ns);

// A repetition lost the processor when the kernel took it from the
// timing thread (an involuntary context switch) or the thread ran for less
// than LostCpuShare of the wall time: another process shared the
// processor, and the time per call counts some of its time.
constexpr double LostCpuShare = 0.97;
bool LostProcessor(std::uint64_t involuntarySwitches, double cpuNs, double realNs);
bool LostProcessor(const TRepetition& repetition);

// Whether any repetition of the result lost the processor.
bool ResultLostProcessor(const TItemResult& result);

// The warnings the table opens with, a line each: when repetitions lost the
// processor (their rows are marked "*"), and when the 1-minute load
// average exceeds the processors left free beside the timing thread.
std::vector<std::string> BenchmarkWarnings(const TBenchmarkReport& report, const TBenchmarkContext& context);

// What the table's columns and the header's words mean, for --help and
// the README, lines ending in "\n".
std::string BenchmarkExplanation();

// The lines above the table, without their line ends: the warnings, then
// the header of at most four lines (the processor, the core's clock and how
// it was measured, the load average, the repetitions and the time; a line
// the context has nothing for is left out).
std::vector<std::string> BenchmarkHeaderLines(const TBenchmarkReport& report, const TBenchmarkContext& context);

// The results in the table's order: by precision (Single, Double,
// Extended) and mode, fastest median first, the failed rows of a group
// after the others in the rows' order.
std::vector<std::size_t> BenchmarkTableOrder(const TBenchmarkReport& report);

// A result's figures as the tables write them: median, min and max in ns
// (three decimals), the coefficient of variation in per cent ("-" for one
// repetition) and the core cycles of the median; "failed" and dashes for a
// failed result.
std::vector<std::string> BenchmarkFigureCells(const TBenchmarkReport& report, std::size_t result);

// Whether a vector function is among the rows: the tables then give each
// row's lanes, in a column after the mode, and the note of
// BenchmarkLanesNote below.
bool BenchmarkShowsLanes(const TBenchmarkReport& report);
std::string BenchmarkLanesNote();

// The table as cells, for the outputs that lay it out their own way (the
// Markdown table, the window's): the headings, whether each column's cells
// align right (the figures) and the rows in BenchmarkTableOrder, each the
// routine's name as it is (each output shows it in its own escaping), the
// precision, the mode, the lanes where BenchmarkShowsLanes, the figures of
// BenchmarkFigureCells and the rank, "=" after it for a tie and " *" for a
// row that lost the processor ("-" for a failed row).
struct TBenchmarkTableCells {
    std::vector<std::string> Headings;
    std::vector<bool> RightAligned;
    std::vector<std::vector<std::string>> Rows;
    std::vector<std::size_t> Results;  // the result of each row
};
TBenchmarkTableCells BenchmarkTableCells(const TBenchmarkReport& report);

// The warnings, a header of at most four lines (the processor, the core's
// clock and how it was measured, the load average, the repetitions and the
// time; a line the context has nothing for is left out), then the table:
// grouped by precision (Single, Double, Extended) and mode, fastest median
// first, the failed rows of a group after the others, with "failed" for
// their median and "-" for every other figure; a row with a repetition that
// lost the processor marked "*" after its rank; below the table, a line per
// failed row with its message.
void WriteBenchmarkTable(std::ostream& out, const TBenchmarkReport& report, const TBenchmarkContext& context = {});
