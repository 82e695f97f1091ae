/*
 * Times routines in one or two modes and hands back the repetitions of each row and mode.
 * MeasureRoundRobin drives the work: a first sweep over the items gets a pass count from
 * CalibratePasses, a second follows RoundRobinOrder and calls MeasureRepetition with that count.
 * CalibratePasses measures through MeasureRepetition too, so both sweeps time in the same way.
 * Items, results and scheduled runs are tied together by their index in the item list.
 */
#include "statistics/BenchmarkMeasurement.h"

#include "benchmark/BenchmarkVariables.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <sys/resource.h>

std::vector<TMeasurementItem> MeasurementItems(std::size_t rowCount, bool throughput, bool latency)
{
    std::vector<TMeasurementItem> items;
    for (std::size_t row = 0; row < rowCount; ++row) {
        if (throughput)
            items.push_back({row, TBenchmarkMode::Throughput});
        if (latency)
            items.push_back({row, TBenchmarkMode::Latency});
    }
    return items;
}

std::vector<TScheduledRun> RoundRobinOrder(std::size_t itemCount, int repetitions)
{
    std::vector<TScheduledRun> order;
    for (int repetition = 0; repetition < repetitions; ++repetition)
        for (std::size_t item = 0; item < itemCount; ++item)
            order.push_back({item, repetition});
    return order;
}

namespace {

double Nanoseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The calling thread's, which is the one that times.
std::uint64_t InvoluntarySwitches()
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    return static_cast<std::uint64_t>(usage.ru_nivcsw);
}

constexpr std::uint32_t MaxPasses = std::numeric_limits<std::uint32_t>::max();

// Calibration stops growing once a run lasts this share of the minimum time.
constexpr double CalibrationShare = 0.1;

}  // namespace

TRepetition MeasureRepetition(const TBenchmarkRow& row, TBenchmarkMode mode, std::uint32_t passes)
{
    // A row with a Measure of its own does the whole repetition itself; the control word and the
    // clocks below are for rows with Prepare and Loop.
    if (row.Measure)
        return row.Measure(mode, passes);
    const std::uint16_t before = platform::Get8087CW();
    platform::Set8087CW(platform::DefaultFpuControlWord);
    row.Prepare();

    // The readings are nested with the wall clock innermost, so its span holds little besides the
    // loop. The CPU clock's span also holds the wall clock readings, and the switch counts enclose
    // both.
    const std::uint64_t switches0 = InvoluntarySwitches();
    const double cpu0 = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    const double real0 = Nanoseconds(CLOCK_MONOTONIC_RAW);
    row.Loop(mode, passes);
    const double real1 = Nanoseconds(CLOCK_MONOTONIC_RAW);
    const double cpu1 = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    const std::uint64_t switches1 = InvoluntarySwitches();

    platform::Set8087CW(before);
    TRepetition r;
    // Widened to 64 bits before multiplying, as passes may be as large as 2^32 - 1. Zero passes
    // make zero calls, and the times then keep their defaults instead of being divided by zero.
    r.Calls = static_cast<std::uint64_t>(passes) * BenchmarkInputCount;
    if (r.Calls > 0) {
        r.RealNsPerCall = (real1 - real0) / static_cast<double>(r.Calls);
        r.CpuNsPerCall = (cpu1 - cpu0) / static_cast<double>(r.Calls);
    }
    r.InvoluntarySwitches = switches1 - switches0;
    return r;
}

std::uint32_t CalibratePasses(const TBenchmarkRow& row, TBenchmarkMode mode, double minSeconds)
{
    // With minSeconds 5 a run has to last 0.5 s: 100 passes in 0.25 s are followed by min(1000,
    // 300) = 300, and 300 passes in 0.625 s end the search with 300 * 8 = 2400.
    const double wanted = minSeconds * CalibrationShare;
    std::uint32_t passes = 1;
    for (;;) {
        const TRepetition r = MeasureRepetition(row, mode, passes);
        const double seconds = r.RealNsPerCall * static_cast<double>(r.Calls) * 1e-9;
        if (seconds >= wanted || passes == MaxPasses) {
            // Without a measurable time there is nothing to scale by, so the passes stay as they
            // are; the clamp turns a scaled count of 0 into 1.
            const double scaled = seconds > 0 ? std::ceil(passes * (minSeconds / seconds)) : passes;
            return static_cast<std::uint32_t>(std::clamp(scaled, 1.0, static_cast<double>(MaxPasses)));
        }
        // Ten times as many passes, or what the last run says reaches the
        // wanted time with some room, whichever is fewer.
        double next = static_cast<double>(passes) * 10;
        if (seconds > 0)
            next = std::min(next, std::ceil(passes * 1.5 * wanted / seconds));
        // At least one pass more than before, so the loop ends; passes is below MaxPasses here,
        // which keeps the clamp's lower bound within its upper one.
        passes = static_cast<std::uint32_t>(
            std::clamp(next, static_cast<double>(passes) + 1, static_cast<double>(MaxPasses)));
    }
}

std::vector<TItemResult> MeasureRoundRobin(const std::vector<TBenchmarkRow>& rows,
                                           const std::vector<TMeasurementItem>& items, int repetitions,
                                           double minSeconds, const TMeasureProgress& progress)
{
    std::vector<TItemResult> results(items.size());
    const int itemCount = static_cast<int>(items.size());
    for (int i = 0; i < itemCount; ++i) {
        if (progress)
            progress(i + 1, itemCount, items[i], true);
        results[i].Item = items[i];
        // A routine from outside whose worker fails loses its row in this
        // mode and no more: the other rows go on to be measured.
        try {
            results[i].Passes = CalibratePasses(rows[items[i].Row], items[i].Mode, minSeconds);
            // Sized now so that the second sweep can store by repetition index; a negative count
            // gives no slots, just as RoundRobinOrder then gives no runs.
            results[i].Repetitions.resize(static_cast<std::size_t>(std::max(repetitions, 0)));
        } catch (const platform::ERoutineFailure& failure) {
            results[i].Error = failure.what();
        }
    }

    const std::vector<TScheduledRun> order = RoundRobinOrder(items.size(), repetitions);
    const int total = static_cast<int>(order.size());
    for (int k = 0; k < total; ++k) {
        const TScheduledRun& run = order[k];
        const TMeasurementItem& item = items[run.Item];
        TItemResult& result = results[run.Item];
        if (progress)
            progress(k + 1, total, item, false);
        // Progress is told before this check, so done still reaches total when a failed item's
        // runs are skipped.
        if (!result.Error.empty())
            continue;
        try {
            result.Repetitions[run.Repetition] = MeasureRepetition(rows[item.Row], item.Mode, result.Passes);
        } catch (const platform::ERoutineFailure& failure) {
            result.Error = failure.what();
            result.Repetitions.clear();
        }
    }
    return results;
}
