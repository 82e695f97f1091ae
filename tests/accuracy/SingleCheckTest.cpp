// The exhaustive Single check on small ranges: its figures are MPFR's, a
// planted fault is found where it is, the thread count changes nothing, and
// a cancelled run stops.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/ExactMeasure.h"
#include "accuracy/SingleCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>

namespace {

using namespace accuracy;

// Correctly rounded everywhere but at one argument, where it is one float
// above; its unrounded result is the stored one.
constexpr float PlantedArgument = 0x1.6a09e6p-1f;  // near sqrt(1/2)
long double PlantedSingle(float x)
{
    const float rounded = CorrectlyRoundedArcCos(x);
    return x == PlantedArgument ? std::nextafter(rounded, 4.0f) : rounded;
}

std::uint64_t IndexOf(float x)
{
    const auto bits = std::bit_cast<std::uint32_t>(x);
    return bits < 0x80000000u ? bits : SinglePositiveCount + (bits - 0x80000000u);
}

// Ranges where the filter's pieces meet, around the planted argument, and
// through both ends of the arguments' order.
const TSingleRange Ranges[] = {
    {IndexOf(PlantedArgument) - 3000, 6000},
    {IndexOf(0.5f) - 3000, 6000},
    {SinglePositiveCount - 3000, 6000},  // 1 down, then -0 up
    {SingleArgumentCount - 3000, 3000},  // up to -1
    {IndexOf(1 - 0x1p-16f) - 3000, 6000},
    {IndexOf(-(1 - 0x1p-8f)) - 3000, 6000},
};

// Every argument measured with MPFR, as the check would without its filter.
TAccuracyRow BruteForce(const TAccuracyRoutine<float>& routine, TSingleRange range)
{
    TAccuracyRow row;
    row.MaxStoredUlps = -1;
    row.MaxUnroundedUlps = -1;
    TExactArcCos<float> exact;
    for (std::uint64_t i = range.First; i < range.First + range.Count; ++i) {
        const float x = SingleArgument(i);
        const long double y = routine.Routine(x);
        exact.SetArgument(x);
        const TExactMeasure m = exact.Measure(static_cast<float>(y), y);
        ++row.Arguments;
        row.NotCorrectlyRounded += m.CorrectlyRounded ? 0 : 1;
        if (m.StoredUlps > row.MaxStoredUlps) {
            row.MaxStoredUlps = m.StoredUlps;
            row.MaxStoredArgument = x;
        }
        if (m.UnroundedUlps > row.MaxUnroundedUlps) {
            row.MaxUnroundedUlps = m.UnroundedUlps;
            row.MaxUnroundedArgument = x;
        }
    }
    return row;
}

TEST(SingleCheck, FiguresAreThoseOfMpfrOnEveryArgument)
{
    std::vector<TAccuracyRoutine<float>> routines = AccuracyRoutines<float>();
    routines.push_back({"planted", PlantedSingle});
    for (const TSingleRange& range : Ranges) {
        SCOPED_TRACE(range.First);
        const std::vector<TAccuracyRow> rows = CheckSingle(routines, range, TRunControl{});
        ASSERT_EQ(rows.size(), routines.size());
        for (std::size_t k = 0; k < routines.size(); ++k) {
            SCOPED_TRACE(routines[k].Name);
            const TAccuracyRow expected = BruteForce(routines[k], range);
            const TAccuracyRow& row = rows[k];
            EXPECT_TRUE(row.Complete);
            EXPECT_EQ(row.Routine, routines[k].Name);
            EXPECT_EQ(row.Arguments, range.Count);
            EXPECT_EQ(row.NotCorrectlyRounded, expected.NotCorrectlyRounded);
            EXPECT_EQ(row.MaxStoredUlps, expected.MaxStoredUlps);
            EXPECT_EQ(row.MaxUnroundedUlps, expected.MaxUnroundedUlps);
            // The argument of a largest error may be any one of equal errors.
            const TAccuracyRoutine<float>& r = routines[k];
            const float at = static_cast<float>(row.MaxStoredArgument);
            EXPECT_EQ(MeasureExactly(at, static_cast<float>(r.Routine(at)), r.Routine(at)).StoredUlps,
                      expected.MaxStoredUlps);
        }
    }
}

TEST(SingleCheck, PlantedFaultFoundAtItsArgument)
{
    const std::vector<TAccuracyRoutine<float>> routines = {{"planted", PlantedSingle}};
    const TSingleRange range = Ranges[0];
    const TAccuracyRow row = CheckSingle(routines, range, TRunControl{}).at(0);
    const float wrong = static_cast<float>(PlantedSingle(PlantedArgument));
    const TExactMeasure m = MeasureExactly(PlantedArgument, wrong, wrong);
    EXPECT_EQ(row.NotCorrectlyRounded, 1u);
    EXPECT_EQ(static_cast<float>(row.MaxStoredArgument), PlantedArgument);
    EXPECT_EQ(row.MaxStoredUlps, m.StoredUlps);
    EXPECT_GT(row.MaxStoredUlps, 0.5L);
    EXPECT_LT(row.MaxStoredUlps, 1.5L);
    EXPECT_EQ(static_cast<float>(row.MaxUnroundedArgument), PlantedArgument);
    EXPECT_EQ(row.MaxUnroundedUlps, m.UnroundedUlps);
}

void ExpectSameRows(const std::vector<TAccuracyRow>& a, const std::vector<TAccuracyRow>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(a[k].Routine);
        EXPECT_EQ(a[k].Routine, b[k].Routine);
        EXPECT_EQ(a[k].Arguments, b[k].Arguments);
        EXPECT_EQ(a[k].NotCorrectlyRounded, b[k].NotCorrectlyRounded);
        EXPECT_EQ(a[k].MaxStoredUlps, b[k].MaxStoredUlps);
        EXPECT_EQ(a[k].MaxStoredArgument, b[k].MaxStoredArgument);
        EXPECT_EQ(a[k].MaxUnroundedUlps, b[k].MaxUnroundedUlps);
        EXPECT_EQ(a[k].MaxUnroundedArgument, b[k].MaxUnroundedArgument);
        EXPECT_EQ(a[k].ExactEvaluations, b[k].ExactEvaluations);
    }
}

TEST(SingleCheck, SameResultsWithOneAndEightThreads)
{
    // Across several chunks, near 0 (where millions of errors are nearly
    // equal) and over the float nearest 1.
    for (const TSingleRange range : {TSingleRange{0, 1200000}, TSingleRange{SinglePositiveCount - 600000, 1200000}}) {
        TRunControl one, eight;
        one.Threads = 1;
        eight.Threads = 8;
        ExpectSameRows(CheckSingle(AccuracyRoutines<float>(), range, one),
                       CheckSingle(AccuracyRoutines<float>(), range, eight));
    }
}

TEST(AccuracyRun, CancelledRunStopsAndGivesNoRowOfTheStoppedCheck)
{
    std::atomic<bool> cancel{false};
    TAccuracyOptions options;  // everything: minutes of work
    TAccuracyCallbacks callbacks;
    callbacks.Cancel = &cancel;
    TAccuracyProgress last;
    int rows = 0;
    callbacks.Row = [&](const TAccuracyRow&) { ++rows; };
    callbacks.Progress = [&](const TAccuracyProgress& progress) {
        last = progress;
        cancel = true;
    };
    const std::vector<TAccuracyRow> result = RunAccuracy(options, callbacks);
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(last.Total, AccuracyArgumentCount(options));
    // Stopped within the first progress report's tenth of a second or so:
    // nowhere near the end.
    EXPECT_LT(last.Done, last.Total / 20);
}

}  // namespace
