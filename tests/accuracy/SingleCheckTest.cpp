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
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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
    {IndexOf(PlantedArgument) - 3000, 6000}, {IndexOf(0.5f) - 3000, 6000},
    {SinglePositiveCount - 3000, 6000},  // 1 down, then -0 up
    {SingleArgumentCount - 3000, 3000},  // up to -1
    {IndexOf(1 - 0x1p-16f) - 3000, 6000},    {IndexOf(-(1 - 0x1p-8f)) - 3000, 6000},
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

// Over a range of floats across the planted argument and the binades of
// 1 - |x| near 1: in each bin the largest error that MPFR gives over the
// bin's floats, the planted fault's in its bins and correct rounding's
// (at most 0.5) in the others.
TEST(SingleCheck, ProfilePeaksInTheBinsOfAPlantedFault)
{
    const std::vector<TAccuracyRoutine<float>> routines = {{"planted", PlantedSingle}};
    for (const TSingleRange range : {Ranges[0], Ranges[2], Ranges[4]}) {
        SCOPED_TRACE(range.First);
        const TErrorProfile profile = CheckSingle(routines, range, TRunControl{}).at(0).Profile;
        ASSERT_EQ(profile.SignificandBits, 24);
        std::vector<long double> expected(ProfileBinCount(24), -1);
        TExactArcCos<float> exact;
        for (std::uint64_t i = range.First; i < range.First + range.Count; ++i) {
            const float x = SingleArgument(i);
            const float y = static_cast<float>(PlantedSingle(x));
            exact.SetArgument(x);
            const long double ulps = exact.Measure(y, y).StoredUlps;
            const TProfileBins bins = ProfileBinsOf(x);
            expected[bins.Linear] = std::max(expected[bins.Linear], ulps);
            if (bins.NearEnd >= 0)
                expected[bins.NearEnd] = std::max(expected[bins.NearEnd], ulps);
        }
        EXPECT_EQ(profile.MaxUlps, expected);
        const TProfileBins planted = ProfileBinsOf(PlantedArgument);
        for (std::size_t b = 0; b < expected.size(); ++b) {
            const bool peak = range.First == Ranges[0].First &&
                              (static_cast<int>(b) == planted.Linear || static_cast<int>(b) == planted.NearEnd);
            if (peak)
                EXPECT_GT(profile.MaxUlps[b], 0.5L) << b;
            else
                EXPECT_LE(profile.MaxUlps[b], 0.5L) << b;
        }
    }
}

void ExpectSameRows(const std::vector<TAccuracyRow>& a, const std::vector<TAccuracyRow>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(a[k].Routine);
        EXPECT_EQ(a[k].Routine, b[k].Routine);
        EXPECT_EQ(a[k].Arguments, b[k].Arguments);
        EXPECT_EQ(a[k].NotCorrectlyRounded, b[k].NotCorrectlyRounded);
        EXPECT_EQ(a[k].WrongSide, b[k].WrongSide);
        EXPECT_EQ(a[k].MaxStoredUlps, b[k].MaxStoredUlps);
        EXPECT_EQ(a[k].MaxStoredArgument, b[k].MaxStoredArgument);
        EXPECT_EQ(a[k].MaxUnroundedUlps, b[k].MaxUnroundedUlps);
        EXPECT_EQ(a[k].MaxUnroundedArgument, b[k].MaxUnroundedArgument);
        EXPECT_EQ(a[k].ExactEvaluations, b[k].ExactEvaluations);
        // The profile, kept per chunk and merged, whichever way and thread count.
        EXPECT_EQ(a[k].Profile.SignificandBits, b[k].Profile.SignificandBits);
        EXPECT_EQ(a[k].Profile.MaxUlps, b[k].Profile.MaxUlps);
    }
}

// Planted faults: arccos rounded to long double everywhere but at the
// planted arguments, where the result is what the case makes of the
// correctly rounded float r (and ulp, its spacing there). The check's fast
// path compares results in integers and computes an error only where it
// can matter; what it reports must be what MPFR finds on every argument.
struct TPlant {
    float Argument;
    long double (*Result)(float r, long double ulp);
};
std::vector<TPlant> Plants;

long double PlantedFaults(float x)
{
    for (const TPlant& plant : Plants)
        if (std::bit_cast<std::uint32_t>(plant.Argument) == std::bit_cast<std::uint32_t>(x)) {
            const float r = CorrectlyRoundedArcCos(x);
            return plant.Result(r, std::nextafter(r, 4.0f) - static_cast<long double>(r));
        }
    return CorrectlyRoundedArcCos(static_cast<long double>(x));
}

long double FloatAbove(float r, long double) { return std::nextafter(r, 4.0f); }
long double FloatBelow(float r, long double) { return std::nextafter(r, 0.0f); }
long double ThousandAbove(float r, long double ulp) { return r + 1000 * ulp; }
long double ManyBelow(float r, long double ulp) { return r - 0x1p20L * ulp; }
// Exactly halfway to the next float: stored as the even one of the two.
long double MidpointAbove(float r, long double ulp) { return r + ulp / 2; }
long double MidpointBelow(float r, long double ulp) { return r - ulp / 2; }
long double PastMidpoint(float r, long double ulp) { return std::nextafter(r + ulp / 2, 4.0L); }
long double ShortOfMidpoint(float r, long double ulp) { return std::nextafter(r + ulp / 2, 0.0L); }
// Just below 2, stored as 2: the carry into the next binade.
long double RoundsUpToTwo(float, long double) { return 0x1.ffffffp0L + 0x1p-60L; }
// Outside what the fast path takes: the long double way.
long double Eight(float, long double) { return 8; }
long double Negative(float r, long double) { return -static_cast<long double>(r); }
long double Tiny(float, long double) { return 0x1p-30L; }
long double NotANumber(float, long double) { return std::numeric_limits<long double>::quiet_NaN(); }

TEST(SingleCheck, FastPathFindsWhatMpfrFindsOnPlantedFaults)
{
    const float nearHalf = 0x1.6a09e6p-1f, nearCos2 = -0x1.aa2266p-2f;  // arccos near 2
    const float smallestSubnormal = 0x1p-149f, largestSubnormal = 0x1.fffffcp-127f;
    const struct {
        const char* Name;
        TSingleRange Range;
        std::vector<TPlant> Plants;
    } cases[] = {
        {"one float above", {IndexOf(nearHalf) - 1000, 2000}, {{nearHalf, FloatAbove}}},
        {"one float below", {IndexOf(nearHalf) - 1000, 2000}, {{nearHalf, FloatBelow}}},
        {"a thousand floats above, beside one above",
         {IndexOf(0.3f) - 1000, 2000},
         {{0.3f, ThousandAbove}, {std::nextafter(0.3f, 1.0f), FloatAbove}}},
        {"2^20 floats below", {IndexOf(-0.75f) - 1000, 2000}, {{-0.75f, ManyBelow}}},
        {"halfway above and below",
         {IndexOf(0.1f) - 1000, 2000},
         {{0.1f, MidpointAbove}, {std::nextafter(0.1f, 1.0f), MidpointBelow}}},
        {"one long double past and short of halfway",
         {IndexOf(-0.2f) - 1000, 2000},
         {{-0.2f, PastMidpoint}, {std::nextafter(-0.2f, 0.0f), ShortOfMidpoint}}},
        {"into the next binade", {IndexOf(nearCos2) - 1000, 2000}, {{nearCos2, RoundsUpToTwo}}},
        {"+0, -0 and subnormal arguments off by one",
         {0, 3000},
         {{0.0f, FloatAbove}, {smallestSubnormal, FloatBelow}, {0x1p-140f, ThousandAbove}}},
        {"-0 and negative subnormal arguments",
         {SinglePositiveCount - 1000, 2000},
         {{-0.0f, FloatBelow}, {-smallestSubnormal, FloatAbove}}},
        {"the largest subnormal", {IndexOf(largestSubnormal) - 1000, 2000}, {{largestSubnormal, MidpointAbove}}},
        {"results outside the fast path's range",
         {IndexOf(0.4f) - 1000, 2000},
         {{0.4f, Eight}, {std::nextafter(0.4f, 1.0f), Negative}, {std::nextafter(0.4f, 0.0f), Tiny}}},
        {"a NaN", {IndexOf(-0.6f) - 1000, 2000}, {{-0.6f, NotANumber}}},
        {"nothing planted near 0, where errors are equal", {0, 6000}, {}},
    };
    const TAccuracyRoutine<float> routine{"planted", PlantedFaults};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Plants = c.Plants;
        const TAccuracyRow expected = BruteForce(routine, c.Range);
        const TAccuracyRow row = CheckSingle({routine}, c.Range, TRunControl{}).at(0);
        EXPECT_EQ(row.Arguments, c.Range.Count);
        EXPECT_EQ(row.NotCorrectlyRounded, expected.NotCorrectlyRounded);
        EXPECT_EQ(row.MaxStoredUlps, expected.MaxStoredUlps);
        EXPECT_EQ(row.MaxUnroundedUlps, expected.MaxUnroundedUlps);
        // The first argument of the largest error, as MPFR measures it.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(row.MaxStoredArgument)),
                  std::bit_cast<std::uint32_t>(static_cast<float>(expected.MaxStoredArgument)));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(row.MaxUnroundedArgument)),
                  std::bit_cast<std::uint32_t>(static_cast<float>(expected.MaxUnroundedArgument)));
        // And every figure, the MPFR evaluations too, as the long double way's.
        ExpectSameRows({row}, CheckSingle({routine}, c.Range, TRunControl{}, TSingleBookkeeping::LongDouble));
    }
    Plants.clear();
}

// The fast path against the long double way on the default routines,
// through the ranges where the filter's pieces meet and through the
// millions of equal errors near 0, where the lists fill with ties.
TEST(SingleCheck, FastPathGivesTheLongDoubleWaysRows)
{
    std::vector<TSingleRange> ranges(std::begin(Ranges), std::end(Ranges));
    ranges.push_back({0, 300000});
    ranges.push_back({IndexOf(0x1p-84f), 300000});
    for (const TSingleRange& range : ranges) {
        SCOPED_TRACE(range.First);
        ExpectSameRows(CheckSingle(AccuracyRoutines<float>(), range, TRunControl{}),
                       CheckSingle(AccuracyRoutines<float>(), range, TRunControl{}, TSingleBookkeeping::LongDouble));
    }
}

// The same in each directed mode, where the fast path rounds the results
// down or up in integers and judges them against the reference rounded so:
// a routine a float too high at one argument (on the wrong side rounding
// down), and the x87 routines sharing their tally near 0 until they part.
// pi/2 rounded up to a float, whatever the argument: near 0, where arccos
// is just below pi/2, on the wrong side rounding down and toward zero at
// every float, the same result at each, which the quiet repeat skips.
long double HalfPiAbove(float) { return 0x1.921fb6p0L; }

TEST(SingleCheck, FastPathGivesTheLongDoubleWaysRowsInEachDirectedMode)
{
    std::vector<TAccuracyRoutine<float>> routines = AccuracyRoutines<float>();
    routines.push_back({"planted", PlantedSingle});
    routines.push_back({"pi/2 above", HalfPiAbove});
    std::vector<TSingleRange> ranges(std::begin(Ranges), std::end(Ranges));
    ranges.push_back({0, 300000});
    for (const TRounding rounding : {TRounding::Down, TRounding::Up, TRounding::Zero})
        for (const TSingleRange& range : ranges) {
            SCOPED_TRACE(std::string(RoundingName(rounding)) + " " + std::to_string(range.First));
            const std::vector<TAccuracyRow> fast =
                CheckSingle(routines, range, TRunControl{}, TSingleBookkeeping::Fast, TSingleProfile::Kept, rounding);
            ExpectSameRows(fast, CheckSingle(routines, range, TRunControl{}, TSingleBookkeeping::LongDouble,
                                             TSingleProfile::Kept, rounding));
            // Near +0 at every float of the range, but rounding up.
            if (range.First == 0)
                EXPECT_EQ(fast.back().WrongSide, rounding == TRounding::Up ? 0u : range.Count);
        }
}

// Routines whose results are equal bit for bit share one tally until they
// part: each row must be the one the routine gets checked alone, whether it
// parts in mid-chunk (from equal results to a fault above the first
// routine's largest error), at once, or never.
const TAccuracyRoutine<float>* FirstRoutine = nullptr;
constexpr float PartingArgument = 0x1.0000c2p-2f;
long double PartsInMidChunk(float x)
{
    const long double y = FirstRoutine->Routine(x);
    return x == PartingArgument ? std::nextafter(static_cast<float>(y), 4.0f) : y;
}
long double SameAsFirst(float x) { return FirstRoutine->Routine(x); }

TEST(SingleCheck, RoutinesGivingEqualResultsGetTheirOwnRows)
{
    const std::vector<TAccuracyRoutine<float>> all = AccuracyRoutines<float>();
    FirstRoutine = &all.at(0);
    std::vector<TAccuracyRoutine<float>> routines = all;
    routines.push_back({"parts in mid-chunk", PartsInMidChunk});
    routines.push_back({"same as the first", SameAsFirst});
    // Through several chunks near 0, where the x87 routines agree, and
    // around the parting argument.
    for (const TSingleRange range : {TSingleRange{0, 1200000}, TSingleRange{IndexOf(PartingArgument) - 3000, 6000}}) {
        SCOPED_TRACE(range.First);
        const std::vector<TAccuracyRow> together = CheckSingle(routines, range, TRunControl{});
        ASSERT_EQ(together.size(), routines.size());
        for (std::size_t k = 0; k < routines.size(); ++k)
            ExpectSameRows({together[k]}, CheckSingle({routines[k]}, range, TRunControl{}));
    }
    const TSingleRange parting{IndexOf(PartingArgument) - 3000, 6000};
    EXPECT_EQ(CheckSingle({routines[routines.size() - 2]}, parting, TRunControl{}).at(0).MaxStoredArgument,
              PartingArgument);
}

// A routine of the C form tallies its stored error only, and shares a
// tally only with routines of its own form: an x87 routine that gives
// acosf's floats up to an argument and then a quarter of an ulp beside
// them (each stored as the same float), checked after acosf, still gets the
// unrounded error it gets checked alone, and acosf its stored figures.
std::uint64_t AcosfPartsAt = 0;  // an argument's index
long double AcosfThenBeside(float x)
{
    const float y = ::acosf(x);
    if (IndexOf(x) < AcosfPartsAt)
        return y;
    const long double quarter = 0.25L * (std::nextafter(y, 4.0f) - y);
    return (std::bit_cast<std::uint32_t>(x) & 1) != 0 ? y + quarter : y - quarter;
}

TEST(SingleCheck, CFormRowSharesNoTallyWithAnX87One)
{
    const std::vector<TAccuracyRoutine<float>> c =
        AccuracyRoutines<float>([](const std::string& name) { return name == "acosf"; });
    ASSERT_EQ(c.size(), 1u);
    ASSERT_FALSE(c[0].Routine.ReturnsUnrounded());
    std::vector<TAccuracyRoutine<float>> routines = c;
    routines.push_back({"acosf, then beside it", AcosfThenBeside});
    // From +0.5 down to below it in one chunk, and from -1 up.
    for (const TSingleRange range : {TSingleRange{IndexOf(0.5f) - 3000, 6000}, Ranges[3]}) {
        SCOPED_TRACE(range.First);
        AcosfPartsAt = range.First + 1000;
        const std::vector<TAccuracyRow> together = CheckSingle(routines, range, TRunControl{});
        ASSERT_EQ(together.size(), 2u);
        const TAccuracyRow brute = BruteForce(routines[1], range);
        EXPECT_EQ(together[1].MaxUnroundedUlps, brute.MaxUnroundedUlps);
        EXPECT_EQ(together[1].MaxUnroundedArgument, brute.MaxUnroundedArgument);
        EXPECT_EQ(together[1].MaxStoredUlps, brute.MaxStoredUlps);
        const TAccuracyRow alone = CheckSingle(c, range, TRunControl{}).at(0);
        EXPECT_EQ(together[0].MaxStoredUlps, alone.MaxStoredUlps);
        EXPECT_EQ(together[0].MaxStoredArgument, alone.MaxStoredArgument);
        EXPECT_EQ(together[0].NotCorrectlyRounded, alone.NotCorrectlyRounded);
        EXPECT_EQ(together[0].ExactEvaluations, alone.ExactEvaluations);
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
