// The latency loops compute on exactly the arguments the throughput loops
// use: the link to the previous result leaves every argument bit for bit as
// stored, whatever the result was.
#include "X87Bits.h"
#include "benchmark/BenchmarkVariables.h"
#include "benchmark/ChainedLoop.h"
#include "benchmark/LatencyChain.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "statistics/BenchmarkRows.h"
#include "variants/ArcCosRTL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

template <class T>
std::string BitText(T v)
{
    unsigned char raw[sizeof(T)] = {};
    std::memcpy(raw, &v, sizeof(T) == 16 ? 10 : sizeof(T));
    std::string text;
    char hex[4];
    for (std::size_t i = 0; i < (sizeof(T) == 16 ? 10 : sizeof(T)); ++i) {
        std::snprintf(hex, sizeof hex, "%02X", raw[i]);
        text += hex;
    }
    return text;
}

template <class T>
std::vector<T> AwkwardResults()
{
    return {T(-0.0),
            T(0.0),
            std::numeric_limits<T>::infinity(),
            -std::numeric_limits<T>::infinity(),
            std::numeric_limits<T>::quiet_NaN(),
            -std::numeric_limits<T>::quiet_NaN(),
            std::numeric_limits<T>::max(),
            std::numeric_limits<T>::denorm_min(),
            T(-1.5),
            T(3.0)};
}

template <class T>
class LatencyChainTest : public testing::Test {
};
using TPrecisionTypes = testing::Types<float, double, long double>;
TYPED_TEST_SUITE(LatencyChainTest, TPrecisionTypes);

TYPED_TEST(LatencyChainTest, ArgumentIsTheInputWhateverThePreviousResult)
{
    using T = TypeParam;
    std::vector<T> inputs(std::begin(BenchmarkInputValues<T>), std::end(BenchmarkInputValues<T>));
    for (T extra : AwkwardResults<T>())
        inputs.push_back(extra);
    for (T input : inputs)
        for (T previous : AwkwardResults<T>())
            EXPECT_EQ(BitText(ChainedArgument(input, previous, OpaqueZero())), BitText(input))
                << BitText(input) << " after " << BitText(previous);
}

TYPED_TEST(LatencyChainTest, TheLinkReallyTakesInThePreviousResult)
{
    // With a mask of ones instead of the zero, the result's bits show in the
    // argument: the link is computed, not dropped as known to be nothing.
    using T = TypeParam;
    const T input = BenchmarkInputValues<T>[4];  // 0.5
    const T previous = T(-1.5);
    const T linked = ChainedArgument(input, previous, ~std::uint64_t(0));
    EXPECT_NE(BitText(linked), BitText(input));
}

// A stand-in routine that records each argument and returns one of the
// awkward values, which the next call's link then takes in.
template <class T>
struct TRecorder {
    static inline std::vector<T> arguments;
    static inline std::size_t next = 0;
    static T Result()
    {
        const std::vector<T> results = AwkwardResults<T>();
        return results[next++ % results.size()];
    }
    static long double Routine(T x)
    {
        arguments.push_back(x);
        return Result();
    }
    static T Library(T x)
    {
        arguments.push_back(x);
        return Result();
    }
};

TYPED_TEST(LatencyChainTest, EveryCallOfBothModesGetsTheStoredInputBitForBit)
{
    using T = TypeParam;
    using R = TRecorder<T>;
    const TBenchmarkRow rows[] = {
        VariantRow<T>("recorder", R::Routine),
        LibraryRow<T>("recorder", R::Library),
    };
    for (const TBenchmarkRow& row : rows) {
        for (TBenchmarkMode mode : {TBenchmarkMode::Latency, TBenchmarkMode::Throughput}) {
            R::arguments.clear();
            row.Prepare();
            row.Loop(mode, 3);
            ASSERT_EQ(R::arguments.size(), 21u) << BenchmarkModeWord(mode);
            for (std::size_t i = 0; i < R::arguments.size(); ++i)
                EXPECT_EQ(BitText(R::arguments[i]), BitText(BenchmarkInputValues<T>[i % 7]))
                    << BenchmarkModeWord(mode) << " call " << i;
            // The stored inputs themselves are untouched too.
            for (int k = 0; k < BenchmarkInputCount; ++k)
                EXPECT_EQ(BitText(BenchmarkInputs<T>()[k]), BitText(BenchmarkInputValues<T>[k]));
        }
    }
}

TYPED_TEST(LatencyChainTest, PlatformRowsOfBothModesStoreTheSameResults)
{
    using T = TypeParam;
    const TBenchmarkRow row = PlatformRow<T>();
    std::vector<std::string> results[2];
    for (TBenchmarkMode mode : {TBenchmarkMode::Throughput, TBenchmarkMode::Latency}) {
        row.Prepare();
        row.Loop(mode, 2);
        for (int k = 0; k < BenchmarkInputCount; ++k)
            results[static_cast<int>(mode)].push_back(BitText(BenchmarkResults<T>()[k]));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(results[0][0], BitText(static_cast<T>(BenchmarkResultStart)));
}

// Extended's loops are written by hand: with a mask of ones the link shows,
// so each argument tells which result it took in. Call k's argument is the
// significand of input k ORed with that of the result before it (the last
// one of the pass before, or position 6's start value), under input k's
// sign-and-exponent word; every result is stored to its own variable.
TEST(ExtendedChainedLoop, EachArgumentTakesInTheResultJustBefore)
{
    using R = TRecorder<long double>;
    R::arguments.clear();
    R::next = 0;
    const TBenchmarkRow row = VariantRow<long double>("recorder", R::Routine);
    row.Prepare();
    constexpr int passes = 3;
    ExtendedChainedPasses(R::Routine, passes, ~std::uint64_t(0));
    ASSERT_EQ(R::arguments.size(), std::size_t(7 * passes));

    const std::vector<long double> results = AwkwardResults<long double>();
    for (std::size_t i = 0; i < R::arguments.size(); ++i) {
        const long double input = BenchmarkInputValues<long double>[i % 7];
        const long double previous =
            i == 0 ? static_cast<long double>(BenchmarkResultStart) : results[(i - 1) % results.size()];
        std::uint64_t significand, linked;
        std::memcpy(&significand, &input, 8);
        std::memcpy(&linked, &previous, 8);
        long double expected = input;
        significand |= linked;
        std::memcpy(&expected, &significand, 8);
        EXPECT_EQ(BitText(R::arguments[i]), BitText(expected)) << "call " << i;
    }
    for (std::size_t k = 0; k < 7; ++k)
        EXPECT_EQ(BitText(BenchmarkResults<long double>()[k]),
                  BitText(results[(7 * (passes - 1) + k) % results.size()]))
            << "result " << k;
}

// A routine that faults at its fourth call: the fault leaves the loop as the
// platform's error, through the loop's own frame, and the next run is sound.
template <class T>
struct TFaultAtFourth {
    static inline int calls = 0;
    static long double Routine(T x)
    {
        // Four is outside the domain: the square root's invalid operation.
        return ArcCosRTLExtended(++calls == 4 ? 4.0L : static_cast<long double>(x));
    }
};

TYPED_TEST(LatencyChainTest, AFaultLeavesEitherLoopAsThePlatformsError)
{
    using T = TypeParam;
    const TBenchmarkRow faulting = VariantRow<T>("faulting", TFaultAtFourth<T>::Routine);
    const TBenchmarkRow platform = PlatformRow<T>();
    for (TBenchmarkMode mode : {TBenchmarkMode::Latency, TBenchmarkMode::Throughput}) {
        TFaultAtFourth<T>::calls = 0;
        faulting.Prepare();
        EXPECT_THROW(faulting.Loop(mode, 2), platform::EInvalidOp) << BenchmarkModeWord(mode);
        EXPECT_EQ(TFaultAtFourth<T>::calls, 4);
        platform::ResetFloatingPoint();
        platform.Prepare();
        platform.Loop(mode, 2);
        EXPECT_NE(BitText(BenchmarkResults<T>()[6]), BitText(static_cast<T>(BenchmarkResultStart)));
    }
}

}  // namespace
