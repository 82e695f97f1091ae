#pragma once
// What a command-line benchmark found, and its table: a row per routine,
// precision and mode, with the time per call over the repetitions, the
// cycles per call and the rank within the precision and mode.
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
};

TBenchmarkReport MakeBenchmarkReport(std::vector<TBenchmarkRow> rows, std::vector<TItemResult> results, int repetitions,
                                     double minSeconds, double tscHz, const TCoreClock& coreClock);

// Whether any result failed: the command then ends with status 1.
bool AnyResultFailed(const TBenchmarkReport& report);

// "<routine>/<precision>/<mode>", as the JSON names a benchmark.
std::string BenchmarkName(const TBenchmarkReport& report, std::size_t result);

// Nanoseconds to core cycles at the report's core clock.
double CyclesPerCall(const TBenchmarkReport& report, double ns);

// The header that says what is measured and how, then the table: grouped by
// precision (Single, Double, Extended) and mode, fastest median first, the
// failed rows of a group after the others, with "failed" for their median
// and "-" for every other figure; below the table, a line per failed row
// with its message.
void WriteBenchmarkTable(std::ostream& out, const TBenchmarkReport& report);
