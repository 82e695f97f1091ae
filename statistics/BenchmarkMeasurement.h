#pragma once
// Measuring the rows: how many passes make a repetition last the minimum
// time, one timed repetition, and the repetitions of every row and mode
// taken round robin, so that a drift of the machine's speed meets every
// row alike instead of the rows measured last.
#include "statistics/BenchmarkRows.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One row in one mode.
struct TMeasurementItem {
    std::size_t Row = 0;
    TBenchmarkMode Mode = TBenchmarkMode::Throughput;
};

// Every row in its order, each in throughput mode and then in latency mode,
// as far as those are chosen.
std::vector<TMeasurementItem> MeasurementItems(std::size_t rowCount, bool throughput, bool latency);

struct TScheduledRun {
    std::size_t Item = 0;
    int Repetition = 0;
    friend bool operator==(const TScheduledRun&, const TScheduledRun&) = default;
};

// Repetition 0 of every item in order, then repetition 1 of every item, ...
std::vector<TScheduledRun> RoundRobinOrder(std::size_t itemCount, int repetitions);

// Prepares the row and times its loop of `passes` passes under the
// program's x87 control word (the one in force before is put back after).
TRepetition MeasureRepetition(const TBenchmarkRow& row, TBenchmarkMode mode, std::uint32_t passes);

// The number of passes that makes one repetition last about minSeconds,
// from timed runs of growing length; at least 1.
std::uint32_t CalibratePasses(const TBenchmarkRow& row, TBenchmarkMode mode, double minSeconds);

struct TItemResult {
    TMeasurementItem Item;
    std::uint32_t Passes = 0;
    // By repetition index.
    std::vector<TRepetition> Repetitions;
    // Why the row's measurement ended early (platform::ERoutineFailure's
    // message); empty when it ran to its end. A failed row keeps no
    // repetitions and takes no rank.
    std::string Error;

    bool Failed() const { return !Error.empty(); }
};

// Told before each calibration (calibrating true; done counts items) and
// before each timed repetition (done counts repetitions of the whole run).
using TMeasureProgress = std::function<void(int done, int total, const TMeasurementItem& item, bool calibrating)>;

// Calibrates every item, then takes the repetitions in RoundRobinOrder.
std::vector<TItemResult> MeasureRoundRobin(const std::vector<TBenchmarkRow>& rows,
                                           const std::vector<TMeasurementItem>& items, int repetitions,
                                           double minSeconds, const TMeasureProgress& progress);
