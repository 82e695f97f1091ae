/*
 * Runs the round-trip pass in each precision on a probe routine and checks what reaches a
 * recording view: points, running maxima, verdict and report line. The probe can replace one
 * result by call number, which lets a test set the error at a single point. Its state is static
 * per type, so the fixture resets it around each test, and a test running several passes has to
 * clear the arguments between them.
 */
#include "RecordingView.h"
#include "TestRoutines.h"
#include "X87Bits.h"
#include "platform/NumberFormat.h"
#include "validation/RoundTrip.h"
#include "validation/X87Cosine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace validation;

namespace {

template <class T>
struct RoundTripExpectation;
template <>
struct RoundTripExpectation<float> {
    // A thousand rounded steps from -1 end near -9.3E-6, still below zero, which gives a 1001st
    // point. In Double the 1000th point is just above -0.001 and the next step reaches zero.
    static constexpr std::size_t points = 1001;
    static void CheckLastX(float x) { EXPECT_EQ(testbits::Bits(x), 0xB71C7100u); }
    // Below the precision of the type: lost if the result were stored.
    static constexpr long double finerThanType = 0x1p-40L;
};
template <>
struct RoundTripExpectation<double> {
    static constexpr std::size_t points = 1000;
    static void CheckLastX(double x) { EXPECT_EQ(testbits::Bits(x), 0xBF50624DD2F19A1Cu); }
    static constexpr long double finerThanType = 0x1p-60L;
};
template <>
struct RoundTripExpectation<long double> {
    static constexpr std::size_t points = 1000;
    static void CheckLastX(long double x)
    {
        EXPECT_GT(x, -0.001L);
        EXPECT_LT(x, -0.001L + 1E-15L);
    }
    // An extended does hold 1 + 2^-62, as its spacing there is 2^-63, so this only shows that a
    // tiny error arrives unchanged.
    static constexpr long double finerThanType = 0x1p-62L;
};

}  // namespace

template <class T>
class RoundTripTest : public ProbeRoutineTest<T> {
};
TYPED_TEST_SUITE(RoundTripTest, ValidationTypes);

TYPED_TEST(RoundTripTest, RunsFromMinusOneInStepsOfTheTypeToJustBelowZero)
{
    using T = TypeParam;
    using E = RoundTripExpectation<T>;
    const long double step = TValidationValues<T>::RoundTripStep;
    TRecordingView view;
    ValidateRoundTrip<T>(view, this->ProbeRoutine());

    ASSERT_EQ(view.series1.size(), E::points);
    std::vector<long double> xs;
    // Replays the pass's running sum instead of computing -1 + i * step, because the rounding of
    // every addition carries into the later points. The sum is formed in extended and then rounded
    // to T.
    T x = -1;
    for (std::size_t i = 0; i < view.series1.size(); ++i) {
        ASSERT_EQ(view.series1[i].x, static_cast<double>(x)) << i;
        xs.push_back(x);
        x = static_cast<T>(x + step);
    }
    E::CheckLastX(static_cast<T>(xs.back()));
    // x is now one step past the last point, so the pass ended at zero and not early.
    EXPECT_GE(x, T(0));
    // The routine is given cos x rounded to the type.
    ASSERT_EQ(TProbe<T>::arguments.size(), E::points);
    for (std::size_t i = 0; i < xs.size(); ++i)
        ASSERT_EQ(TProbe<T>::arguments[i], static_cast<T>(X87Cosine(xs[i]))) << i;
    EXPECT_NEAR(static_cast<double>(TProbe<T>::arguments.front()), 0.5403023058681398, 1e-7);
    EXPECT_EQ(view.captions.size(), 1u);
    EXPECT_EQ(view.precisions, std::vector<TPrecision>{TPrecisionOf<T>::value});
    // Started; per point the point and the maximum; then the verdict.
    std::string expected = "S";
    for (std::size_t i = 0; i < E::points; ++i)
        expected += "PT";
    EXPECT_EQ(view.calls, expected + "V");
}

TYPED_TEST(RoundTripTest, UsesTheResultAsReturned)
{
    // At x = -1 the probe returns 1 plus a bit the type cannot hold; the
    // error must keep it.
    using T = TypeParam;
    const long double extra = RoundTripExpectation<T>::finerThanType;
    TProbe<T>::chosenCall = 0;
    TProbe<T>::chosenResult = 1 + extra;
    TRecordingView view;
    ValidateRoundTrip<T>(view, this->ProbeRoutine());
    EXPECT_EQ(view.series1.at(0).y, static_cast<double>(extra * TValidationValues<T>::ChartScale));
    // The first maximum covers only x = -1, so no later point's error can hide the chosen one.
    EXPECT_EQ(view.maxErrorTexts.at(0), platform::FormatGeneral15(extra));
}

TYPED_TEST(RoundTripTest, AnErrorUpToTheToleranceAtOnePointPassesAndBeyondItFails)
{
    // At x = -1 the error is the returned value minus 1, exactly, in steps
    // of 2^-63: the largest such step within the tolerance passes.
    using T = TypeParam;
    const long double tolerance = TValidationValues<T>::RoundTripTolerance;
    const long double ulp = 0x1p-63L;
    // Rounds down to whole steps: a tolerance of 2.5 steps would give 2 as passing and 3 as
    // failing.
    const long double within = std::floor(tolerance / ulp) * ulp;
    ASSERT_LE(within, tolerance);
    ASSERT_GT(within + ulp, tolerance);
    const struct {
        long double error;
        const char* verdict;
    } cases[] = {{within, "Passed"}, {within + ulp, "Failed"}, {-within, "Passed"}, {-within - ulp, "Failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.error));
        // The probe numbers its calls by the size of this list; uncleared, call 0 would not come
        // again and the chosen result would go unused.
        TProbe<T>::arguments.clear();
        TProbe<T>::chosenCall = 0;
        TProbe<T>::chosenResult = 1 + c.error;
        TRecordingView view;
        ValidateRoundTrip<T>(view, this->ProbeRoutine());
        EXPECT_EQ(view.series1.size(), RoundTripExpectation<T>::points);
        EXPECT_EQ(view.series1[0].y, static_cast<double>(c.error * TValidationValues<T>::ChartScale));
        const std::string& line = view.reportLines.at(0);
        EXPECT_NE(line.find(std::string("\t") + c.verdict + "\tMaxError : "), std::string::npos) << line;
        // Holds because the errors at the other points stay below the chosen one.
        EXPECT_EQ(view.maxErrorTexts.back(), platform::FormatGeneral15(std::fabs(c.error)));
    }
}

using SingleRoundTripTest = RoundTripTest<float>;

// Rounding a cosine just below 1 shifts it by up to 2^-25, and the arccosine magnifies that by
// about 1/|x|: at x = -0.0010093 up to roughly 2.95E-5.
TEST_F(SingleRoundTripTest, ExactRoutineIsLimitedByTheRoundedCosine)
{
    TRecordingView view;
    ValidateRoundTrip<float>(view, ProbeRoutine());
    const std::vector<TChartPoint>& points = view.series1;
    ASSERT_EQ(points.size(), 1001u);
    const auto largest = std::max_element(points.begin(), points.end(), [](const TChartPoint& a, const TChartPoint& b) {
        return std::fabs(a.y) < std::fabs(b.y);
    });
    // Index 999 is the last point but one; at the final point the error is only |x|, about 9.3E-6.
    EXPECT_EQ(largest - points.begin(), 999);
    EXPECT_NEAR(largest->x, -0.0010093, 1e-7);
    const long double maxError = std::strtold(view.maxErrorTexts.back().c_str(), nullptr);
    EXPECT_GT(maxError, 2.64E-5L);
    EXPECT_LT(maxError, 2.66E-5L);
    EXPECT_NEAR(std::fabs(largest->y), static_cast<double>(maxError * 1E7L), 1e-9);
    // The last cosine rounds to 1, where the routine returns 0: e = x.
    EXPECT_EQ(TProbe<float>::arguments.back(), 1.0f);
    EXPECT_EQ(points.back().y, static_cast<double>(points.back().x * 1E7L));
    EXPECT_EQ(view.reportLines.at(0).substr(0, 32), "ArcCos_RTL_IA32_1\tSingle\tPassed\t");
}
