/*
 * Checks the measuring of benchmark rows, from a single repetition up to the full round-robin run.
 * Probe functions and spinning loops stand in for real routines and write down what they saw or
 * when they ran, so the tests compare these logs with the expected calls, order and x87 control
 * word. The logs outlive a single measurement: the probes' log is static and is cleared before
 * each one, while the spinning rows append to a log owned by the test. Timings are only checked to
 * be positive, as their values depend on the machine.
 */
#include "statistics/BenchmarkMeasurement.h"

#include "benchmark/BenchmarkVariables.h"
#include "platform/FloatingPoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- The control word during a measured call -------------------------------

template <class T>
struct TControlWordProbe {
    // One log per T, shared by both probe functions. It keeps growing until the test clears it.
    static inline std::vector<std::uint16_t> seen;
    static long double Routine(T x)
    {
        seen.push_back(platform::Get8087CW() & platform::FpuControlWordMask);
        return x;
    }
    static T Library(T x)
    {
        seen.push_back(platform::Get8087CW() & platform::FpuControlWordMask);
        return x;
    }
};

template <class T>
class ControlWordTest : public testing::Test {
protected:
    // The test leaves its own control word in force, which later tests in the same process would
    // otherwise inherit.
    void TearDown() override { platform::Set8087CW(platform::DefaultFpuControlWord); }
};
using TPrecisionTypes = testing::Types<float, double, long double>;
TYPED_TEST_SUITE(ControlWordTest, TPrecisionTypes);

TYPED_TEST(ControlWordTest, EveryMeasuredCallRunsUnderTheProgramsControlWord)
{
    using T = TypeParam;
    using Probe = TControlWordProbe<T>;
    // The C library's rows as much as the x87 routines'.
    const TBenchmarkRow rows[] = {VariantRow<T>("probe", Probe::Routine), LibraryRow<T>("probe", Probe::Library)};
    // Whatever was in force before: here the processor's default, all
    // exceptions masked, and a 53-bit significand.
    const std::uint16_t other = 0x027F;
    for (const TBenchmarkRow& row : rows) {
        for (TBenchmarkMode mode : {TBenchmarkMode::Throughput, TBenchmarkMode::Latency}) {
            Probe::seen.clear();
            // Set anew for each measurement and different from the program's default, so a
            // measurement that never switched the word would show up in the log.
            platform::Set8087CW(other);
            MeasureRepetition(row, mode, 2);
            EXPECT_EQ(platform::Get8087CW() & platform::FpuControlWordMask, other & platform::FpuControlWordMask)
                << "put back after";
            // Two passes over 7 inputs make 14 calls. An exact count also rules out extra calls,
            // such as a warm-up, within a repetition.
            ASSERT_EQ(Probe::seen.size(), 14u);
            for (std::uint16_t cw : Probe::seen)
                EXPECT_EQ(cw, platform::DefaultFpuControlWord) << BenchmarkModeWord(mode);
        }
    }
}

TEST(BenchmarkMeasurementTest, RepetitionCountsCallsAndTimesThem)
{
    const TBenchmarkRow row = PlatformRow<double>();
    const TRepetition r = MeasureRepetition(row, TBenchmarkMode::Throughput, 1000);
    // 1000 passes of 7 inputs each: a pass is one run over the inputs, not one call.
    EXPECT_EQ(r.Calls, 7000u);
    EXPECT_GT(r.RealNsPerCall, 0);
    EXPECT_GT(r.CpuNsPerCall, 0);
}

// ---- Round robin -------------------------------------------------------------

TEST(BenchmarkMeasurementTest, ItemsAreRowsInOrderEachInTheChosenModes)
{
    // Shortens each item to its row number and the first letter of its mode, so row 1 in latency
    // mode reads "1l".
    auto text = [](const std::vector<TMeasurementItem>& items) {
        std::string t;
        for (const TMeasurementItem& i : items)
            t += std::to_string(i.Row) + BenchmarkModeWord(i.Mode)[0] + " ";
        return t;
    };
    EXPECT_EQ(text(MeasurementItems(3, true, true)), "0t 0l 1t 1l 2t 2l ");
    EXPECT_EQ(text(MeasurementItems(2, true, false)), "0t 1t ");
    EXPECT_EQ(text(MeasurementItems(2, false, true)), "0l 1l ");
}

TEST(BenchmarkMeasurementTest, RoundRobinOrderTakesEveryItemOncePerRound)
{
    const std::vector<TScheduledRun> order = RoundRobinOrder(3, 2);
    // Each pair is an item and its round: all items of round 0 come before any of round 1.
    const std::vector<TScheduledRun> expected = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(RoundRobinOrder(4, 0).empty());
}

// Rows whose loops spin for their passes and record what ran.
struct TRunLog {
    std::vector<std::string> runs;
};

TBenchmarkRow SpinningRow(const std::string& name, TRunLog& log)
{
    // The loop holds a reference to the log, so the log must outlive the row; the name is copied
    // into it.
    return {name,
            TPrecision::Double,
            [] {},
            [name, &log](TBenchmarkMode mode, std::uint32_t passes) {
                // Volatile keeps the compiler from dropping the loop, so the time grows with the
                // passes and calibration has something to measure.
                volatile std::uint32_t spin = 0;
                for (std::uint32_t i = 0; i < passes * 20; ++i)
                    spin = spin + 1;
                log.runs.push_back(name + " " + BenchmarkModeWord(mode));
            },
            {}};
}

TEST(BenchmarkMeasurementTest, RepetitionsAreTakenRoundRobinAfterTheCalibration)
{
    TRunLog log;
    const std::vector<TBenchmarkRow> rows = {SpinningRow("A", log), SpinningRow("B", log), SpinningRow("C", log)};
    const std::vector<TMeasurementItem> items = MeasurementItems(rows.size(), true, true);
    std::vector<std::string> progress;
    const int repetitions = 4;
    const std::vector<TItemResult> results = MeasureRoundRobin(
        rows, items, repetitions, 1e-4, [&](int done, int total, const TMeasurementItem& item, bool calibrating) {
            // The done count starts at 1. Its total is the 6 items while calibrating, then 6 items
            // times 4 repetitions, 24, while measuring.
            progress.push_back(std::string(calibrating ? "c" : "m") + std::to_string(done) + "/" +
                               std::to_string(total) + " " + rows[item.Row].Routine + " " +
                               BenchmarkModeWord(item.Mode));
        });

    std::vector<std::string> expectedProgress;
    const char* itemNames[] = {"A throughput", "A latency", "B throughput", "B latency", "C throughput", "C latency"};
    for (int i = 0; i < 6; ++i)
        expectedProgress.push_back("c" + std::to_string(i + 1) + "/6 " + itemNames[i]);
    // Counting runs on across rounds: round 1, item 0 gives 1 * 6 + 0 + 1, so "m7/24 A
    // throughput".
    for (int round = 0; round < repetitions; ++round)
        for (int i = 0; i < 6; ++i)
            expectedProgress.push_back("m" + std::to_string(round * 6 + i + 1) + "/24 " + itemNames[i]);
    EXPECT_EQ(progress, expectedProgress);

    // The last 24 loops that ran are the repetitions, in rounds.
    ASSERT_GE(log.runs.size(), 24u);
    // Calibration may run a loop any number of times, so the log is read from its end. This relies
    // on each repetition running its loop exactly once.
    const std::vector<std::string> measured(log.runs.end() - 24, log.runs.end());
    for (std::size_t k = 0; k < measured.size(); ++k)
        EXPECT_EQ(measured[k], itemNames[k % 6]) << "run " << k;

    ASSERT_EQ(results.size(), 6u);
    for (const TItemResult& r : results) {
        EXPECT_GE(r.Passes, 1u);
        ASSERT_EQ(r.Repetitions.size(), 4u);
        // Every repetition of an item uses the one calibrated pass count; the cast makes the
        // product 64 bits wide.
        for (const TRepetition& rep : r.Repetitions)
            EXPECT_EQ(rep.Calls, static_cast<std::uint64_t>(r.Passes) * BenchmarkInputCount);
    }
}

}  // namespace
