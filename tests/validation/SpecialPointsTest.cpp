#include "RecordingView.h"
#include "TestRoutines.h"
#include "X87Bits.h"
#include "platform/NumberFormat.h"
#include "validation/SpecialPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace validation;
using testbits::Bits;

TEST(TestRoutines, ExactRoutineIsExactAtTheSpecialPoints)
{
    // The premise of the expected errors below: the nearest extended values.
    EXPECT_EQ(Bits(ExactArcCos(0.0L)), Bits(HalfPi));
    EXPECT_EQ(Bits(ExactArcCos(-1.0L)), Bits(Pi));
    EXPECT_EQ(Bits(ExactArcCos(0.5L)), Bits(ThirdPi));
    EXPECT_EQ(Bits(ExactArcCos(-0.5L)), Bits(TwoThirdsPi));
    EXPECT_EQ(ExactArcCos(1.0L), 0.0L);
}

template <class T>
class SpecialPointsTest : public ProbeRoutineTest<T> {
};
TYPED_TEST_SUITE(SpecialPointsTest, ValidationTypes);

TYPED_TEST(SpecialPointsTest, SevenChecksInOrderWithoutChartOrRepaint)
{
    using T = TypeParam;
    TRecordingView view;
    ValidateSpecialPoints<T>(view, this->ProbeRoutine("ArcCos_HRB_IA32_1"));

    const std::vector<T> inputs = {TValidationValues<T>::QuarterPi, 0, 1, 1, -1, 0.5, -0.5};
    EXPECT_EQ(TProbe<T>::arguments, inputs);
    EXPECT_FALSE(std::signbit(TProbe<T>::arguments[1]));
    // Seven maxima, then the verdict; no curve.
    EXPECT_EQ(view.calls, "TTTTTTTV");
    ASSERT_EQ(view.reportLines.size(), 1u);
    EXPECT_EQ(view.reportLines[0].rfind(
                  std::string("ArcCos_HRB_IA32_1\t") + PrecisionWord(TPrecisionOf<T>::value) + "\tPassed\t", 0),
              0u);
}

TEST(SpecialPoints, ErrorsOfAnExactRoutine)
{
    // Each error is what rounding the exact result to the type leaves; the
    // round trip at pi/4 also holds the rounding of pi/4 to the type.
    const struct {
        const char* name;
        long double (*error)(TSpecialPoint check);
        long double expected[SpecialPointCheckCount];
    } cases[] = {
        {"Single",
         [](TSpecialPoint k) { return SpecialPointError<float>(ExactArcCos<float>, k); },
         {8.742278E-8L, -4.371139E-8L, 0, 0, -8.742278E-8L, -2.9141E-8L, -5.8282E-8L}},
        {"Double",
         [](TSpecialPoint k) { return SpecialPointError<double>(ExactArcCos<double>, k); },
         {-1.2251E-16L, 6.1257E-17L, 0, 0, 1.2251E-16L, -1.0723E-16L, -2.1446E-16L}},
        {"Extended",
         [](TSpecialPoint k) { return SpecialPointError<long double>(ExactArcCos<long double>, k); },
         {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (int k = 0; k < SpecialPointCheckCount; ++k) {
            SCOPED_TRACE(std::string(c.name) + " check " + std::to_string(k + 1));
            const TSpecialPoint check = SpecialPointChecks[k];
            const long double e = c.error(check);
            const long double expected = c.expected[k];
            if (expected == 0 && check != TSpecialPoint::QuarterPiRoundTrip)
                EXPECT_EQ(e, 0.0L);
            else
                // Four digits, as the texts show it; the round trip of
                // Extended is 0 up to the ulps of FPATAN and FCOS.
                EXPECT_NEAR(static_cast<double>(e), static_cast<double>(expected),
                            expected == 0 ? 5E-19 : std::fabs(static_cast<double>(expected)) * 1E-4);
        }
    }
}

TEST(SpecialPoints, VerdictLinesOfAnExactRoutine)
{
    const struct {
        void (*pass)(IValidationView&, const TRoutine&);
        TRoutine routine;
        const char* line;
    } cases[] = {
        {ValidateSpecialPoints<float>, RoutineOf<float>(ExactArcCos<float>),
         "ArcCos_RTL_IA32_1\tSingle\tPassed\tMaxError : 8.742E-0008"},
        {ValidateSpecialPoints<double>, RoutineOf<double>(ExactArcCos<double>),
         "ArcCos_RTL_IA32_1\tDouble\tPassed\tMaxError : 2.145E-0016"},
    };
    for (const auto& c : cases) {
        TRecordingView view;
        c.pass(view, c.routine);
        EXPECT_EQ(view.reportLines, std::vector<std::string>{c.line});
        EXPECT_EQ(view.verdicts, std::vector<bool>{true});
    }
}

TEST(SpecialPoints, TheResultAtOneAsReturnedAndStoredDifferByItsRounding)
{
    // At 1 the routine returns a value with more bits than a single holds,
    // and it rounds up when stored: one check sees it as returned, the next
    // stored. Both are larger than the other checks' errors.
    static const long double atOne = 0x1p-23L * (1 + 0x3p-25L);
    const float storedAtOne = static_cast<float>(atOne);
    ASSERT_GT(storedAtOne, atOne);
    TRecordingView view;
    ValidateSpecialPoints<float>(view, RoutineOf<float>([](float x) { return x == 1 ? atOne : ExactArcCos(x); }));

    ASSERT_EQ(view.maxErrorTexts.size(), 7u);
    EXPECT_EQ(view.maxErrorTexts[2], platform::FormatGeneral15(atOne));
    EXPECT_EQ(view.maxErrorTexts[3], platform::FormatGeneral15(storedAtOne));
    EXPECT_NE(view.maxErrorTexts[2], view.maxErrorTexts[3]);
    EXPECT_EQ(view.maxErrorTexts[6], view.maxErrorTexts[3]);
}

TYPED_TEST(SpecialPointsTest, AnErrorEqualToTheTolerancePassesAndOneUlpAboveFails)
{
    // The check at 1 as returned takes the result as the error itself, so it
    // can meet the tolerance exactly.
    using T = TypeParam;
    const long double tolerance = TValidationValues<T>::SweepTolerance;
    const struct {
        long double atOne;
        const char* verdict;
    } cases[] = {{tolerance, "Passed"}, {std::nextafter(tolerance, 1.0L), "Failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdict);
        TProbe<T>::arguments.clear();
        TProbe<T>::chosenCall = 2;
        TProbe<T>::chosenResult = c.atOne;
        TRecordingView view;
        ValidateSpecialPoints<T>(view, this->ProbeRoutine());
        EXPECT_EQ(view.maxErrorTexts.back(), platform::FormatGeneral15(c.atOne));
        EXPECT_EQ(view.reportLines,
                  std::vector<std::string>{std::string("ArcCos_RTL_IA32_1\t") + PrecisionWord(TPrecisionOf<T>::value) +
                                           "\t" + c.verdict + "\tMaxError : " + platform::FormatExponent4(c.atOne)});
    }
}

TYPED_TEST(SpecialPointsTest, OneFailingCheckFailsTheLineAndAllSevenRun)
{
    using T = TypeParam;
    TRecordingView exact;
    ValidateSpecialPoints<T>(exact, this->ProbeRoutine());

    for (int failing = 0; failing < SpecialPointCheckCount; ++failing) {
        SCOPED_TRACE(failing + 1);
        TProbe<T>::arguments.clear();
        TProbe<T>::chosenCall = failing;
        // Far off at any of the seven inputs, and still inside [0, pi].
        TProbe<T>::chosenResult = ExactArcCos(TValidationValues<T>::QuarterPi) + 0.01L;
        if (failing > 0)
            TProbe<T>::chosenResult = 0.125L;
        TRecordingView view;
        ValidateSpecialPoints<T>(view, this->ProbeRoutine());

        EXPECT_EQ(TProbe<T>::arguments.size(), 7u);
        ASSERT_EQ(view.maxErrorTexts.size(), 7u);
        for (int k = 0; k < failing; ++k)
            EXPECT_EQ(view.maxErrorTexts[k], exact.maxErrorTexts[k]);
        EXPECT_NE(view.maxErrorTexts[failing], exact.maxErrorTexts[failing]);
        EXPECT_GT(std::strtold(view.maxErrorTexts.back().c_str(), nullptr), 0.01L);
        EXPECT_EQ(view.verdicts, std::vector<bool>{false});
        EXPECT_NE(view.reportLines.at(0).find("\tFailed\t"), std::string::npos);
    }
}
