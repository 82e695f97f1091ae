// The Double and Extended checks: their fixed argument set, a planted fault
// found where it is, the search finding the peak of a planted error where
// the fixed set misses it, the counts by class, and the same rows at any
// thread count.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/ExactMeasure.h"
#include "accuracy/SampleArguments.h"
#include "accuracy/SampleCheck.h"
#include "accuracy/WorstCaseSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

using namespace accuracy;

template <class T>
bool Same(T a, T b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

template <class T>
bool Holds(const std::vector<T>& xs, T x)
{
    return std::any_of(xs.begin(), xs.end(),
                       [x](T y) { return std::memcmp(&x, &y, sizeof(T) < 10 ? sizeof(T) : 10) == 0; });
}

template <class T>
void ExpectTheDocumentedSet()
{
    const std::vector<T> a = SampleArguments<T>(1000);
    const std::vector<T> b = SampleArguments<T>(1000);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    EXPECT_EQ(SampleArguments<T>(3000).size(), a.size() + 2000);
    for (const T x : a) {
        ASSERT_GE(x, -1);
        ASSERT_LE(x, 1);
    }
    const int p = SignificandBits<T>;
    const T lastBit = std::ldexp(static_cast<T>(1), -p);
    for (const T x : {static_cast<T>(1), static_cast<T>(-1), static_cast<T>(0), -static_cast<T>(0), 1 - lastBit,
                      1 - 4095 * lastBit, -1 + 4095 * lastBit, 1 - std::ldexp(static_cast<T>(4095), 32 - p),
                      std::nextafter(static_cast<T>(0.5), static_cast<T>(1)),
                      std::nextafter(static_cast<T>(-0.5), static_cast<T>(-1)), std::numeric_limits<T>::denorm_min(),
                      static_cast<T>(-0.999L + 0.001L * 0)})
        EXPECT_TRUE(Holds(a, x)) << std::hexfloat << static_cast<long double>(x);
    // Both halves of the random part reach most binades of [0, 1) (uniform
    // in pattern), and their mean in value is near 0 (uniform in value).
    const std::vector<T> big = SampleArguments<T>(20000);
    const std::size_t fixed = SampleArguments<T>(0).size();
    int tiny = 0;
    for (std::size_t i = fixed; i < fixed + 10000; ++i)
        tiny += std::fabs(big[i]) < static_cast<T>(1e-100L) ? 1 : 0;
    EXPECT_GT(tiny, 5000);
    long double sum = 0;
    for (std::size_t i = fixed + 10000; i < big.size(); ++i)
        sum += big[i];
    EXPECT_LT(std::fabs(sum / 10000), 0.05L);
}

TEST(SampleArguments, FixedSetOfTheDocumentedKinds)
{
    ExpectTheDocumentedSet<double>();
    ExpectTheDocumentedSet<long double>();
}

// The set's arguments as the format's bits (a long double's 80), in order.
template <class T>
std::vector<std::pair<std::uint64_t, std::uint16_t>> BitsOf(const std::vector<T>& xs)
{
    std::vector<std::pair<std::uint64_t, std::uint16_t>> bits;
    for (const T x : xs) {
        std::pair<std::uint64_t, std::uint16_t> b{0, 0};
        std::memcpy(&b.first, &x, sizeof b.first);
        if constexpr (sizeof(T) > sizeof(std::uint64_t))
            std::memcpy(&b.second, reinterpret_cast<const char*>(&x) + 8, sizeof b.second);
        bits.push_back(b);
    }
    return bits;
}

// Every argument once, both zeros two of them, and the counts by part those
// of distinct arguments: of the grids' 2 x 5 x 4096 points near 1 and -1,
// 1 and -1 are on all five (8 repeats), 1 - k 2^-p and -1 + k 2^-p for
// 0 < k < 16 are on the next finer grid too (2 x 4 x 15), and -1 is the
// sweep's first point, which leaves 40,831. A neighbour of 0 or +-0.5
// that is one of the sweep's points is the sweep's.
template <class T>
void ExpectEachArgumentOnce()
{
    const std::vector<T> xs = SampleArguments<T>(5000);
    auto bits = BitsOf(xs);
    std::sort(bits.begin(), bits.end());
    EXPECT_EQ(std::adjacent_find(bits.begin(), bits.end()), bits.end());
    EXPECT_EQ(xs.size(), SampleArguments<T>(0).size() + 5000);
    EXPECT_TRUE(Holds(xs, static_cast<T>(0)));
    EXPECT_TRUE(Holds(xs, -static_cast<T>(0)));

    const std::vector<TClassCount> parts = SampleClasses<T>(5000);
    ASSERT_EQ(parts.size(), 4u);
    std::uint64_t total = 0;
    for (const TClassCount& part : parts)
        total += part.Arguments;
    EXPECT_EQ(total, xs.size());
    EXPECT_EQ(parts[1].Class, TArgumentClass::HardRegion);
    EXPECT_EQ(parts[1].Arguments, 2u * NearOneExponents * NearOneCount - 8 - 2 * 4 * 15 - 1);
    // The sweep's points, as the validation steps them, and the neighbours
    // of 0 and +-0.5 less those among them.
    std::vector<T> sweep;
    for (T x = -1; x < 1; x = static_cast<T>(static_cast<long double>(x) + 0.001L))
        sweep.push_back(x);
    EXPECT_EQ(parts[0].Arguments, sweep.size());
    std::vector<T> neighbours = {static_cast<T>(0), -static_cast<T>(0)};
    for (const T centre : {static_cast<T>(0), static_cast<T>(0.5), static_cast<T>(-0.5)}) {
        if (centre != 0)
            neighbours.push_back(centre);
        T above = centre, below = centre;
        for (int n = 0; n < NeighbourCount; ++n) {
            above = std::nextafter(above, static_cast<T>(2));
            below = std::nextafter(below, static_cast<T>(-2));
            neighbours.push_back(above);
            neighbours.push_back(below);
        }
    }
    ASSERT_EQ(neighbours.size(), 2 + 2 * NeighbourCount + 2 * (1 + 2 * NeighbourCount));
    const auto inSweep = std::count_if(neighbours.begin(), neighbours.end(), [&](T x) { return Holds(sweep, x); });
    EXPECT_EQ(parts[2].Arguments, neighbours.size() - static_cast<std::size_t>(inSweep));
}

TEST(SampleArguments, EachArgumentOnceAndCountedInItsFirstPart)
{
    ExpectEachArgumentOnce<double>();
    ExpectEachArgumentOnce<long double>();
}

constexpr double PlantedDoubleArgument = 1 - 0x1p-40;
long double PlantedDouble(double x)
{
    const double rounded = CorrectlyRoundedArcCos(x);
    return x == PlantedDoubleArgument ? std::nextafter(rounded, 0.0) : rounded;
}
const long double PlantedExtendedArgument = -0.5L;
long double PlantedExtended(long double x)
{
    const long double rounded = CorrectlyRoundedArcCos(x);
    return x == PlantedExtendedArgument ? std::nextafter(rounded, 4.0L) : rounded;
}

template <class T>
std::uint64_t Count(const std::vector<T>& xs, T x)
{
    return static_cast<std::uint64_t>(std::count(xs.begin(), xs.end(), x));
}

const TClassCount& ClassOf(const TAccuracyRow& row, TArgumentClass kind)
{
    const auto found =
        std::find_if(row.Classes.begin(), row.Classes.end(), [kind](const TClassCount& c) { return c.Class == kind; });
    EXPECT_NE(found, row.Classes.end()) << static_cast<int>(kind);
    static const TClassCount none;
    return found != row.Classes.end() ? *found : none;
}

TEST(SampleCheck, PlantedFaultFoundAtItsArgument)
{
    {
        // 1 - 32 2^-45, one of the points near 1, and 1 - 2^13 2^-53, a
        // binade edge of the search.
        const std::vector<double> xs = SampleArguments<double>(2000);
        ASSERT_EQ(Count(xs, PlantedDoubleArgument), 1u);
        ASSERT_EQ(Count(BinadeEdgeArguments<double>(), PlantedDoubleArgument), 1u);
        const TAccuracyRow row = CheckSamples<double>({{"planted", PlantedDouble}}, xs, "m", TRunControl{}).at(0);
        const double wrong = static_cast<double>(PlantedDouble(PlantedDoubleArgument));
        EXPECT_GT(row.Arguments, xs.size() + BinadeEdgeArguments<double>().size());
        EXPECT_EQ(row.NotCorrectlyRounded, 2u);
        EXPECT_EQ(ClassOf(row, TArgumentClass::HardRegion).NotCorrectlyRounded, 1u);
        EXPECT_EQ(ClassOf(row, TArgumentClass::BinadeEdges).NotCorrectlyRounded, 1u);
        EXPECT_EQ(row.MaxStoredArgument, PlantedDoubleArgument);
        EXPECT_EQ(row.MaxStoredUlps, MeasureExactly(PlantedDoubleArgument, wrong, wrong).StoredUlps);
        EXPECT_GT(row.MaxStoredUlps, 0.5L);
        EXPECT_EQ(row.Precision, TPrecision::Double);
        EXPECT_TRUE(row.Unrounded);
        // The profile peaks in the argument's two bins, its bin in x and
        // the one of its distance from 1, and is correctly rounded elsewhere.
        const TProfileBins bins = ProfileBinsOf(PlantedDoubleArgument);
        EXPECT_EQ(bins.Linear, LinearBinCount - 1);
        ASSERT_GE(bins.NearEnd, 0);
        ASSERT_EQ(row.Profile.MaxUlps.size(), static_cast<std::size_t>(ProfileBinCount(53)));
        for (int b = 0; b < ProfileBinCount(53); ++b) {
            SCOPED_TRACE(b);
            if (b == bins.Linear || b == bins.NearEnd)
                EXPECT_EQ(row.Profile.MaxUlps[b], row.MaxStoredUlps);
            else
                EXPECT_LE(row.Profile.MaxUlps[b], 0.5L);
        }
    }
    {
        const std::vector<long double> xs = SampleArguments<long double>(2000);
        const TAccuracyRow row =
            CheckSamples<long double>({{"planted", PlantedExtended}}, xs, "m", TRunControl{}).at(0);
        // -0.5 is in the set twice, a neighbour's centre and a sweep point,
        // and is -1 + 2^63 2^-64, a binade edge.
        EXPECT_EQ(row.NotCorrectlyRounded, Count(xs, PlantedExtendedArgument) +
                                               Count(BinadeEdgeArguments<long double>(), PlantedExtendedArgument));
        EXPECT_EQ(ClassOf(row, TArgumentClass::BinadeEdges).NotCorrectlyRounded, 1u);
        EXPECT_EQ(row.MaxStoredArgument, PlantedExtendedArgument);
        EXPECT_EQ(row.MaxUnroundedArgument, PlantedExtendedArgument);
        EXPECT_GT(row.MaxStoredUlps, 0.5L);
        EXPECT_LT(row.MaxStoredUlps, 1.5L);
    }
}

// Routines whose error, as HRB's and PLW's does, grows with k at
// x = 1 - k 2^-53 up to a peak and falls at a binade edge of the result:
// arccos(1 - k 2^-53) is about sqrt(2k 2^-53), in [2^-14, 2^-13) for k in
// [2^24, 2^26). There the result is the correctly rounded one less
// k - 2^24 ulps (2^-66), exact in a double, so that its error is
// k - 2^24 +- 0.5 ulp: one ulp more at each step of k, whatever MPFR's
// rounding, and the largest error lies at the last k of the ramp alone. The
// fixed set comes no nearer than 1 - (2^26 - 2^16) 2^-53 (k = 1023 at
// p = 37).
constexpr std::uint64_t RampStart = std::uint64_t(1) << 24;
template <std::uint64_t Peak>
long double Ramp(double x)
{
    const double rounded = CorrectlyRoundedArcCos(x);
    if (x < 0.5)
        return rounded;
    const auto k = static_cast<std::uint64_t>(std::ldexp(1 - static_cast<long double>(x), 53));
    if (k < RampStart || k > Peak)
        return rounded;
    return rounded - std::ldexp(static_cast<double>(k - RampStart), -66);
}
// Peaks at the binade edge, which the edges of the search meet: 2^26 - 1.
constexpr std::uint64_t EdgePeak = (std::uint64_t(1) << 26) - 1;
// Peaks 1000 below it, which only the local search can reach: from the
// fixed set's 2^26 - 2^16 it climbs by steps that double.
constexpr std::uint64_t InnerPeak = (std::uint64_t(1) << 26) - 1000;

TEST(SampleCheck, SearchFindsAPeakTheFixedSetMisses)
{
    const std::vector<double> xs = SampleArguments<double>(1000);
    const std::vector<double> edges = BinadeEdgeArguments<double>();
    const struct {
        const char* Name;
        long double (*Routine)(double);
        std::uint64_t Peak;
        bool OnAnEdge;
    } cases[] = {
        {"edge", Ramp<EdgePeak>, EdgePeak, true},
        {"inner", Ramp<InnerPeak>, InnerPeak, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const double peak = static_cast<double>(1 - std::ldexp(static_cast<long double>(c.Peak), -53));
        ASSERT_EQ(Count(xs, peak), 0u);
        ASSERT_EQ(Count(edges, peak), c.OnAnEdge ? 1u : 0u);
        const TAccuracyRow row = CheckSamples<double>({{c.Name, c.Routine}}, xs, "m", TRunControl{}).at(0);
        const long double y = c.Routine(peak);
        const TExactMeasure m = MeasureExactly(peak, static_cast<double>(y), y);
        EXPECT_EQ(row.MaxStoredArgument, peak);
        EXPECT_EQ(row.MaxStoredUlps, m.StoredUlps);
        EXPECT_GT(row.MaxStoredUlps, static_cast<long double>(c.Peak - RampStart) - 0.5L);
        EXPECT_EQ(row.MaxUnroundedArgument, peak);
        EXPECT_EQ(row.MaxUnroundedUlps, m.UnroundedUlps);
        // Each local search ended where no step found a larger error.
        EXPECT_TRUE(row.Search.Ran);
        EXPECT_EQ(row.Search.Converged, row.Search.Starts);
        EXPECT_GT(ClassOf(row, TArgumentClass::LocalSearch).Arguments, 0u);
    }
}

// The counts by class are those of a count here, argument by argument, of
// the seeded set's parts (in the order SampleArguments documents) and the
// edges; the local search's make up the rest of the row's total.
TEST(SampleCheck, CountsByClassAddUpAndAreThoseOfEachPart)
{
    const std::vector<double> xs = SampleArguments<double>(3000);
    const std::vector<double> edges = BinadeEdgeArguments<double>();
    const std::vector<TAccuracyRoutine<double>> routines = AccuracyRoutines<double>();
    const std::vector<TAccuracyRow> rows = CheckSamples<double>(routines, xs, "m", TRunControl{});
    ASSERT_EQ(rows.size(), routines.size());
    const std::vector<TClassCount> parts = SampleClasses<double>(3000);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[3].Class, TArgumentClass::Random);
    EXPECT_EQ(parts[3].Arguments, 3000u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TAccuracyRow& row = rows[k];
        SCOPED_TRACE(row.Routine);
        std::uint64_t arguments = 0, wrong = 0;
        for (const TClassCount& c : row.Classes) {
            arguments += c.Arguments;
            wrong += c.NotCorrectlyRounded;
        }
        EXPECT_EQ(arguments, row.Arguments);
        EXPECT_EQ(wrong, row.NotCorrectlyRounded);
        EXPECT_EQ(row.ExactEvaluations, row.Arguments);
        ASSERT_EQ(row.Classes.size(), 6u);

        // Misroundings counted here, part by part.
        std::size_t at = 0;
        auto countPart = [&](const std::vector<double>& from, std::size_t first, std::size_t count) {
            std::uint64_t misrounded = 0;
            for (std::size_t i = first; i < first + count; ++i) {
                const double y = static_cast<double>(routines[k].Routine(from[i]));
                misrounded += y != CorrectlyRoundedArcCos(from[i]) ? 1 : 0;
            }
            return misrounded;
        };
        for (std::size_t p = 0; p < parts.size(); ++p) {
            EXPECT_EQ(row.Classes[p].Class, parts[p].Class);
            EXPECT_EQ(row.Classes[p].Arguments, parts[p].Arguments);
            EXPECT_EQ(row.Classes[p].NotCorrectlyRounded, countPart(xs, at, parts[p].Arguments));
            at += parts[p].Arguments;
        }
        EXPECT_EQ(at, xs.size());
        EXPECT_EQ(row.Classes[4].Class, TArgumentClass::BinadeEdges);
        EXPECT_EQ(row.Classes[4].Arguments, edges.size());
        EXPECT_EQ(row.Classes[4].NotCorrectlyRounded, countPart(edges, 0, edges.size()));
        EXPECT_EQ(row.Classes[5].Class, TArgumentClass::LocalSearch);
        EXPECT_EQ(row.Classes[5].Arguments, row.Arguments - xs.size() - edges.size());
    }
    // HRB misrounds near 1, where the fixed points lie, far more often than
    // in ordinary use.
    const TAccuracyRow& hrb = rows.at(2);
    ASSERT_EQ(hrb.Routine, "ArcCos_HRB_IA32_1");
    EXPECT_GT(hrb.Classes[1].NotCorrectlyRounded, 100 * hrb.Classes[3].NotCorrectlyRounded);
}

// The binade edges are the arguments their formula gives, each once, and
// the argument order steps through every value, across binades and zeros.
TEST(WorstCaseSearch, EdgesAndTheOrderOfArguments)
{
    const std::vector<double> edges = BinadeEdgeArguments<double>();
    // k = 2^j - i for j < 53, i < 16, k >= 1: 1 to 16 each once for j <= 4,
    // then 16 for each j from 5 to 52.
    EXPECT_EQ(edges.size(), 2u * (16 + 16 * 48));
    for (const double x : {1 - 0x1p-53, 1 - 0xFFFFFp-53, 1 - 0x1p-1, -1 + 0xFFFF1p-53, -1 + 0x1p-53})
        EXPECT_EQ(Count(edges, x), 1u) << std::hexfloat << x;
    EXPECT_EQ(Count(edges, 1 - 0xFFFEFp-53), 0u);  // i = 17

    const double doubles[] = {-1.0, -0.5, -0x1p-1022, -0x1p-1074, -0.0, 0.0, 0x1p-1074, 0x1p-1022, 0.75, 1.0};
    for (const double x : doubles) {
        SCOPED_TRACE(x);
        const TArgumentIndex i = ArgumentIndex(x);
        EXPECT_TRUE(Same(ArgumentAtIndex<double>(i), x));
        EXPECT_TRUE(Same(ArgumentAtIndex<double>(i + 1), x == 0 && std::signbit(x) ? 0.0 : std::nextafter(x, 2.0)));
    }
    const long double extendeds[] = {
        -1.0L,       -0x1p-16382L, -0x1p-16445L, -0.0L, 0.0L, 0x1p-16445L, 0x0.fffffffffffffffep-16382L,
        0x1p-16382L, 1 - 0x1p-64L};
    for (const long double x : extendeds) {
        SCOPED_TRACE(static_cast<double>(x));
        const TArgumentIndex i = ArgumentIndex(x);
        EXPECT_TRUE(Same(ArgumentAtIndex<long double>(i), x));
        const long double next = x == 0 && std::signbit(x) ? 0.0L : std::nextafter(x, 2.0L);
        EXPECT_TRUE(Same(ArgumentAtIndex<long double>(i + 1), next));
    }
    EXPECT_EQ(ArgumentIndex(1.0L) - ArgumentIndex(0.5L), TArgumentIndex(1) << 63);
}

template <class T>
void ExpectSameWithOneAndEightThreads()
{
    const std::vector<T> xs = SampleArguments<T>(5000);
    TRunControl one, eight;
    std::atomic<std::uint64_t> doneByOne{0}, doneByEight{0};
    one.Threads = 1;
    one.Done = &doneByOne;
    eight.Threads = 8;
    eight.Done = &doneByEight;
    const auto a = CheckSamples<T>(AccuracyRoutines<T>(), xs, "m", one);
    const auto b = CheckSamples<T>(AccuracyRoutines<T>(), xs, "m", eight);
    // The progress counts each seeded argument once, in chunks or not.
    EXPECT_EQ(doneByOne.load(), xs.size());
    EXPECT_EQ(doneByEight.load(), xs.size());
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 5u);
    for (std::size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(a[k].Routine);
        EXPECT_EQ(a[k].Arguments, b[k].Arguments);
        EXPECT_GT(a[k].Arguments, xs.size());
        EXPECT_EQ(a[k].NotCorrectlyRounded, b[k].NotCorrectlyRounded);
        for (std::size_t c = 0; c < a[k].Classes.size(); ++c) {
            EXPECT_EQ(a[k].Classes[c].Arguments, b[k].Classes.at(c).Arguments);
            EXPECT_EQ(a[k].Classes[c].NotCorrectlyRounded, b[k].Classes.at(c).NotCorrectlyRounded);
        }
        EXPECT_EQ(a[k].Search.Steps, b[k].Search.Steps);
        // The four x87 routines, then the C library's of the C form.
        EXPECT_EQ(a[k].Unrounded, k < 4);
        EXPECT_EQ(a[k].MaxStoredUlps, b[k].MaxStoredUlps);
        EXPECT_EQ(a[k].MaxStoredArgument, b[k].MaxStoredArgument);
        EXPECT_EQ(a[k].MaxUnroundedUlps, b[k].MaxUnroundedUlps);
        EXPECT_EQ(a[k].MaxUnroundedArgument, b[k].MaxUnroundedArgument);
        EXPECT_EQ(a[k].Profile.MaxUlps, b[k].Profile.MaxUlps);
    }
}

// The fast reference gives the rows MPFR's gives, every figure and the
// profile, on a seed large enough for the gates to pass over most results.
template <class T>
void ExpectFastAsMpfr()
{
    const std::vector<T> xs = SampleArguments<T>(60000);
    const auto routines = AccuracyRoutines<T>();
    const auto a = CheckSamples<T>(routines, xs, "m", TRunControl{}, TRounding::Nearest, TReferenceWay::Mpfr);
    const auto b = CheckSamples<T>(routines, xs, "m", TRunControl{}, TRounding::Nearest, TReferenceWay::Fast);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(a[k].Routine);
        EXPECT_EQ(a[k].Arguments, b[k].Arguments);
        EXPECT_EQ(a[k].NotCorrectlyRounded, b[k].NotCorrectlyRounded);
        for (std::size_t c = 0; c < a[k].Classes.size(); ++c)
            EXPECT_EQ(a[k].Classes[c].NotCorrectlyRounded, b[k].Classes.at(c).NotCorrectlyRounded);
        EXPECT_EQ(a[k].Search.Starts, b[k].Search.Starts);
        EXPECT_EQ(a[k].Search.Steps, b[k].Search.Steps);
        EXPECT_EQ(a[k].Search.Converged, b[k].Search.Converged);
        EXPECT_EQ(a[k].MaxStoredUlps, b[k].MaxStoredUlps);
        EXPECT_TRUE(Same(a[k].MaxStoredArgument, b[k].MaxStoredArgument));
        EXPECT_EQ(a[k].MaxStoredResult, b[k].MaxStoredResult);
        EXPECT_EQ(a[k].MaxUnroundedUlps, b[k].MaxUnroundedUlps);
        EXPECT_TRUE(Same(a[k].MaxUnroundedArgument, b[k].MaxUnroundedArgument));
        EXPECT_EQ(a[k].Profile.MaxUlps, b[k].Profile.MaxUlps);
    }
}

TEST(SampleCheck, FastReferenceGivesMpfrsRows)
{
    ExpectFastAsMpfr<double>();
    ExpectFastAsMpfr<long double>();
}

TEST(SampleCheck, SameResultsWithOneAndEightThreads)
{
    ExpectSameWithOneAndEightThreads<double>();
    ExpectSameWithOneAndEightThreads<long double>();
}

}  // namespace
