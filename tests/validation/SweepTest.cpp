#include "RecordingView.h"
#include "TestRoutines.h"
#include "X87Bits.h"
#include "platform/FloatingPoint.h"
#include "platform/NumberFormat.h"
#include "validation/Sweep.h"
#include "variants/VariantTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace validation;

namespace {

template <class T>
struct SweepExpectation;
template <>
struct SweepExpectation<float> {
    static constexpr std::size_t points = 2001;
    static constexpr const char* caption = "Error*1E7";
    static constexpr const char* word = "Single";
    static void CheckLastX(float x) { EXPECT_EQ(testbits::Bits(x), 0x3F7FFEC7u); }
};
template <>
struct SweepExpectation<double> {
    static constexpr std::size_t points = 2000;
    static constexpr const char* caption = "Error*1E15";
    static constexpr const char* word = "Double";
    static void CheckLastX(double x) { EXPECT_NEAR(x, 0.9990000000000017, 5e-17); }
};
template <>
struct SweepExpectation<long double> {
    static constexpr std::size_t points = 2000;
    static constexpr const char* caption = "Error*1E19";
    static constexpr const char* word = "Extended";
    static void CheckLastX(long double x)
    {
        EXPECT_GT(x, 0.999L);
        EXPECT_LT(x, 0.999L + 1E-15L);
    }
};

// The events of a charted pass with n points: started; per point the
// point, then the running maximum; then the verdict.
std::string ChartedPassCalls(std::size_t points)
{
    std::string calls = "S";
    for (std::size_t i = 0; i < points; ++i)
        calls += "PT";
    return calls + "V";
}

}  // namespace

template <class T>
class SweepTest : public ProbeRoutineTest<T> {
};
TYPED_TEST_SUITE(SweepTest, ValidationTypes);

TYPED_TEST(SweepTest, RunsFromMinusOneInExtendedStepsToJustBelowOne)
{
    using T = TypeParam;
    using E = SweepExpectation<T>;
    TRecordingView view;
    ValidateSweep<T>(view, this->ProbeRoutine());

    const std::vector<T>& xs = TProbe<T>::arguments;
    ASSERT_EQ(xs.size(), E::points);
    EXPECT_EQ(xs.front(), T(-1));
    for (std::size_t i = 0; i + 1 < xs.size(); ++i)
        ASSERT_EQ(xs[i + 1], static_cast<T>(static_cast<long double>(xs[i]) + 0.001L)) << i;
    E::CheckLastX(xs.back());
    // The sum after the last point reaches 1, and 1 itself is never evaluated.
    EXPECT_GE(static_cast<T>(static_cast<long double>(xs.back()) + 0.001L), T(1));

    EXPECT_EQ(view.calls, ChartedPassCalls(E::points));
    ASSERT_EQ(view.series1.size(), E::points);
    for (std::size_t i = 0; i < xs.size(); ++i)
        ASSERT_EQ(view.series1[i].x, static_cast<double>(xs[i])) << i;
    EXPECT_EQ(view.captions, std::vector<std::string>{E::caption});
    EXPECT_EQ(view.precisions, std::vector<TPrecision>{TPrecisionOf<T>::value});
    EXPECT_EQ(view.verdicts, std::vector<bool>{true});
    ASSERT_EQ(view.reportLines.size(), 1u);
    EXPECT_EQ(view.reportLines[0].rfind(std::string("ArcCos_RTL_IA32_1\t") + E::word + "\tPassed\tMaxError : ", 0), 0u)
        << view.reportLines[0];
}

TYPED_TEST(SweepTest, ErrorsAreOfTheStoredResult)
{
    // The probe is exact to extended precision, so every error is just the
    // rounding of the result to the precision, and the chart shows it scaled.
    using T = TypeParam;
    TRecordingView view;
    ValidateSweep<T>(view, this->ProbeRoutine());
    const std::vector<T>& xs = TProbe<T>::arguments;
    ASSERT_EQ(view.series1.size(), xs.size());
    long double maxError = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const long double r = ArcCosRTLExtended(xs[i]);
        const long double e = r - static_cast<T>(r);
        maxError = std::fmax(maxError, std::fabs(e));
        ASSERT_EQ(view.series1[i].y, static_cast<double>(e * TValidationValues<T>::ChartScale)) << i;
    }
    EXPECT_EQ(view.maxErrorTexts.back(), platform::FormatGeneral15(maxError));
    EXPECT_EQ(view.reportLines.back().substr(view.reportLines.back().rfind('\t') + 1),
              "MaxError : " + platform::FormatExponent4(maxError));
}

TYPED_TEST(SweepTest, AnErrorUpToTheToleranceAtOnePointPassesAndBeyondItFails)
{
    using T = TypeParam;
    const long double tolerance = TValidationValues<T>::SweepTolerance;
    // Record the points first, then pick one near the end, where the result
    // is small and its error can come closest to the tolerance.
    TRecordingView first;
    ValidateSweep<T>(first, this->ProbeRoutine());
    const std::size_t points = TProbe<T>::arguments.size();
    const std::size_t chosen = points - 10;
    const long double r = ArcCosRTLExtended(TProbe<T>::arguments[chosen]);

    // The smallest stored result whose error r - y is still within the
    // tolerance, and the next one below it.
    const T down = -std::numeric_limits<T>::infinity();
    T within = static_cast<T>(r - tolerance);
    while (r - within > tolerance)
        within = std::nextafter(within, -down);
    while (r - std::nextafter(within, down) <= tolerance)
        within = std::nextafter(within, down);
    const T beyond = std::nextafter(within, down);
    // The other points keep the errors of storing an exact result, which in
    // Double come close to the tolerance themselves.
    long double othersMax = 0;
    for (std::size_t i = 0; i < points; ++i) {
        const long double ri = ArcCosRTLExtended(TProbe<T>::arguments[i]);
        if (i != chosen)
            othersMax = std::fmax(othersMax, std::fabs(ri - static_cast<T>(ri)));
    }
    ASSERT_LE(othersMax, tolerance);

    const struct {
        T result;
        const char* verdict;
        bool passed;
    } cases[] = {{within, "Passed", true}, {beyond, "Failed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdict);
        TProbe<T>::arguments.clear();
        TProbe<T>::chosenCall = static_cast<int>(chosen);
        TProbe<T>::chosenResult = c.result;
        TRecordingView view;
        ValidateSweep<T>(view, this->ProbeRoutine());

        const long double e = r - c.result;
        EXPECT_EQ(view.series1.size(), points);
        EXPECT_EQ(view.maxErrorTexts.size(), points);
        EXPECT_EQ(view.series1[chosen].y, static_cast<double>(e * TValidationValues<T>::ChartScale));
        const long double maxError = std::fmax(othersMax, e);
        EXPECT_EQ(view.maxErrorTexts.back(), platform::FormatGeneral15(maxError));
        EXPECT_EQ(view.verdicts, std::vector<bool>{c.passed});
        EXPECT_EQ(view.reportLines,
                  std::vector<std::string>{std::string("ArcCos_RTL_IA32_1\t") + PrecisionWord(TPrecisionOf<T>::value) +
                                           "\t" + c.verdict + "\tMaxError : " + platform::FormatExponent4(maxError)});
    }
}

TYPED_TEST(SweepTest, TwoRunsGiveTheSameChartAndLine)
{
    using T = TypeParam;
    // The QV routine has errors of its own in every precision.
    const TRoutine qv = BuiltIn<T>(1);
    TRecordingView view;
    ValidateSweep<T>(view, qv);
    const std::vector<TChartPoint> chart = view.series1;
    const std::vector<std::string> texts = view.maxErrorTexts;
    view.maxErrorTexts.clear();
    ValidateSweep<T>(view, qv);

    EXPECT_EQ(view.series1, chart);
    EXPECT_EQ(view.maxErrorTexts, texts);
    ASSERT_EQ(view.reportLines.size(), 2u);
    EXPECT_EQ(view.reportLines[0], view.reportLines[1]);
    EXPECT_EQ(view.reportLines[0].rfind("ArcCos_QV_IA32_1\t", 0), 0u) << view.reportLines[0];
    EXPECT_EQ(view.calls, ChartedPassCalls(chart.size()) + ChartedPassCalls(chart.size()));
    ASSERT_EQ(view.verdicts.size(), 2u);
    EXPECT_EQ(view.verdicts[0], view.verdicts[1]);
}

TEST(Sweep, ExtendedPlatformRoutineAgainstItselfIsExact)
{
    TRecordingView view;
    ValidateSweep<long double>(view, BuiltIn<long double>(0));

    ASSERT_EQ(view.series1.size(), 2000u);
    for (const TChartPoint& p : view.series1)
        ASSERT_EQ(p.y, 0.0) << p.x;
    EXPECT_EQ(view.maxErrorTexts.back(), "0");
    EXPECT_EQ(view.calls, ChartedPassCalls(2000));
    EXPECT_EQ(view.verdicts, std::vector<bool>{true});
    EXPECT_EQ(view.reportLines,
              std::vector<std::string>{"ArcCos_RTL_IA32_1\tExtended\tPassed\tMaxError : 0.000E+0000"});
}

TEST(Sweep, APlatformRoutineIsMeasuredAgainstTheExtendedOne)
{
    // Single and Double results lose their low bits on storing, so the
    // platform routines of those precisions show errors, within tolerance.
    const struct {
        void (*pass)(IValidationView&, const TRoutine&);
        TRoutine routine;
        const char* word;
    } cases[] = {{ValidateSweep<float>, BuiltIn<float>(0), "Single"},
                 {ValidateSweep<double>, BuiltIn<double>(0), "Double"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TRecordingView view;
        c.pass(view, c.routine);
        EXPECT_NE(view.maxErrorTexts.back(), "0");
        EXPECT_EQ(view.reportLines.at(0).rfind(std::string("ArcCos_RTL_IA32_1\t") + c.word + "\tPassed\t", 0), 0u);
    }
}

TYPED_TEST(SweepTest, ANaNResultFailsThePassWithoutRaising)
{
    // An x87 routine cannot return a NaN without its invalid operation
    // trapping first, but a wrong one must still not read as "Passed": the
    // comparisons are quiet, and the NaN becomes the maximum shown.
    using T = TypeParam;
    TProbe<T>::chosenCall = 1000;
    TProbe<T>::chosenResult = std::numeric_limits<long double>::quiet_NaN();
    TRecordingView view;
    ValidateSweep<T>(view, this->ProbeRoutine());

    EXPECT_EQ(view.series1.size(), SweepExpectation<T>::points);
    EXPECT_TRUE(std::isnan(view.series1.at(1000).y));
    EXPECT_EQ(view.maxErrorTexts.at(1000), "NAN");
    EXPECT_EQ(view.verdicts, std::vector<bool>{false});
    EXPECT_NE(view.reportLines.at(0).find("\tFailed\t"), std::string::npos);
    EXPECT_TRUE(platform::DefaultControlWordInForce());
}
