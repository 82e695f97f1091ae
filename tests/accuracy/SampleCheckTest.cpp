// The Double and Extended checks: their fixed argument set, a planted fault
// found where it is, and the same rows at any thread count.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/ExactMeasure.h"
#include "accuracy/SampleArguments.h"
#include "accuracy/SampleCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace accuracy;

template <class T>
bool Holds(const std::vector<T>& xs, T x)
{
    return std::any_of(xs.begin(), xs.end(), [x](T y) { return std::memcmp(&x, &y, sizeof(T) < 10 ? sizeof(T) : 10) == 0; });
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
    for (const T x : {static_cast<T>(1), static_cast<T>(-1), static_cast<T>(0), -static_cast<T>(0),
                      1 - lastBit, 1 - 4095 * lastBit, -1 + 4095 * lastBit, 1 - std::ldexp(static_cast<T>(4095), 32 - p),
                      std::nextafter(static_cast<T>(0.5), static_cast<T>(1)),
                      std::nextafter(static_cast<T>(-0.5), static_cast<T>(-1)),
                      std::numeric_limits<T>::denorm_min(), static_cast<T>(-0.999L + 0.001L * 0)})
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

TEST(SampleCheck, PlantedFaultFoundAtItsArgument)
{
    {
        // 1 - 32 2^-45, one of the points near 1.
        const std::vector<double> xs = SampleArguments<double>(2000);
        ASSERT_EQ(std::count(xs.begin(), xs.end(), PlantedDoubleArgument), 1);
        const TAccuracyRow row = CheckSamples<double>({{"planted", PlantedDouble}}, xs, "m", TRunControl{}).at(0);
        const double wrong = static_cast<double>(PlantedDouble(PlantedDoubleArgument));
        EXPECT_EQ(row.Arguments, xs.size());
        EXPECT_EQ(row.NotCorrectlyRounded, 1u);
        EXPECT_EQ(row.MaxStoredArgument, PlantedDoubleArgument);
        EXPECT_EQ(row.MaxStoredUlps, MeasureExactly(PlantedDoubleArgument, wrong, wrong).StoredUlps);
        EXPECT_GT(row.MaxStoredUlps, 0.5L);
        EXPECT_EQ(row.Precision, TPrecision::Double);
    }
    {
        const std::vector<long double> xs = SampleArguments<long double>(2000);
        const TAccuracyRow row =
            CheckSamples<long double>({{"planted", PlantedExtended}}, xs, "m", TRunControl{}).at(0);
        // -0.5 is in the set twice: a neighbour's centre and a sweep point.
        EXPECT_EQ(row.NotCorrectlyRounded, static_cast<std::uint64_t>(std::count(xs.begin(), xs.end(), PlantedExtendedArgument)));
        EXPECT_GE(row.NotCorrectlyRounded, 1u);
        EXPECT_EQ(row.MaxStoredArgument, PlantedExtendedArgument);
        EXPECT_EQ(row.MaxUnroundedArgument, PlantedExtendedArgument);
        EXPECT_GT(row.MaxStoredUlps, 0.5L);
        EXPECT_LT(row.MaxStoredUlps, 1.5L);
    }
}

template <class T>
void ExpectSameWithOneAndEightThreads()
{
    const std::vector<T> xs = SampleArguments<T>(5000);
    TRunControl one, eight;
    one.Threads = 1;
    eight.Threads = 8;
    const auto a = CheckSamples<T>(AccuracyRoutines<T>(), xs, "m", one);
    const auto b = CheckSamples<T>(AccuracyRoutines<T>(), xs, "m", eight);
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 5u);
    for (std::size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(a[k].Routine);
        EXPECT_EQ(a[k].Arguments, xs.size());
        EXPECT_EQ(a[k].NotCorrectlyRounded, b[k].NotCorrectlyRounded);
        EXPECT_EQ(a[k].MaxStoredUlps, b[k].MaxStoredUlps);
        EXPECT_EQ(a[k].MaxStoredArgument, b[k].MaxStoredArgument);
        EXPECT_EQ(a[k].MaxUnroundedUlps, b[k].MaxUnroundedUlps);
        EXPECT_EQ(a[k].MaxUnroundedArgument, b[k].MaxUnroundedArgument);
    }
}

TEST(SampleCheck, SameResultsWithOneAndEightThreads)
{
    ExpectSameWithOneAndEightThreads<double>();
    ExpectSameWithOneAndEightThreads<long double>();
}

}  // namespace
