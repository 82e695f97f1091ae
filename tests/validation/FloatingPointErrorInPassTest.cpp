#include "RecordingView.h"
#include "TestRoutines.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "validation/RoundTrip.h"
#include "validation/SpecialPoints.h"
#include "validation/Sweep.h"
#include "variants/PrecisionTraits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace {

// The platform routine, but from 0.5 on fed four times its argument, which
// makes its radicand negative: the square root's invalid operation is
// unmasked and comes back as the platform's error.
template <class T>
long double OutOfDomainFromHalf(T x)
{
    return ArcCosRTLExtended(x < T(0.5) ? x : 4 * x);
}

template <class T>
struct Pass {
    const char* name;
    void (*run)(IValidationView&, const TRoutine&);
    bool charted;
};

template <class T>
std::vector<Pass<T>> AllPasses()
{
    return {{"sweep", ValidateSweep<T>, true},
            {"round trip", ValidateRoundTrip<T>, true},
            {"special points", ValidateSpecialPoints<T>, false}};
}

}  // namespace

template <class T>
class FloatingPointErrorInPassTest : public ::testing::Test {
};
TYPED_TEST_SUITE(FloatingPointErrorInPassTest, ValidationTypes);

TYPED_TEST(FloatingPointErrorInPassTest, EndsThePassWithoutVerdictAndTheNextPassIsSound)
{
    using T = TypeParam;
    for (const Pass<T>& pass : AllPasses<T>()) {
        SCOPED_TRACE(pass.name);
        const TRoutine platformRoutine = BuiltIn<T>(0);
        TRecordingView sound;
        pass.run(sound, platformRoutine);

        TRecordingView view;
        EXPECT_THROW(pass.run(view, RoutineOf<T>(OutOfDomainFromHalf<T>)), platform::EInvalidOp);
        // The guard of the window does this after every error.
        platform::ResetFloatingPoint();
        ASSERT_TRUE(platform::DefaultControlWordInForce());

        EXPECT_TRUE(view.reportLines.empty());
        EXPECT_EQ(view.calls.find('V'), std::string::npos);
        if (pass.charted) {
            // Started and never finished (the edit stays blue), and the
            // points before the error stay drawn.
            EXPECT_EQ(view.calls.find('S'), 0u);
            EXPECT_EQ(view.calls.rfind('S'), 0u);
            EXPECT_TRUE(view.verdicts.empty());
            EXPECT_EQ(view.series1.size(), view.maxErrorTexts.size());
            EXPECT_TRUE(
                std::all_of(view.series1.begin(), view.series1.end(), [](const TChartPoint& p) { return p.x < 0.5; }));
        } else {
            // The first check already fails, before anything is shown.
            EXPECT_EQ(view.calls, "");
        }

        TRecordingView again;
        pass.run(again, platformRoutine);
        EXPECT_EQ(again.reportLines, sound.reportLines);
        EXPECT_EQ(again.series1, sound.series1);
        EXPECT_TRUE(platform::DefaultControlWordInForce());
    }
}

TEST(FloatingPointErrorInPass, SweepDrawsEveryPointBeforeTheError)
{
    TRecordingView view;
    EXPECT_THROW(ValidateSweep<float>(view, RoutineOf<float>(OutOfDomainFromHalf<float>)), platform::EInvalidOp);
    platform::ResetFloatingPoint();
    // x = -1 up to the last step below 0.5: about 1500 points.
    ASSERT_FALSE(view.series1.empty());
    const double last = view.series1.back().x;
    EXPECT_LT(last, 0.5);
    EXPECT_GE(static_cast<float>(last + 0.001L), 0.5f);
    EXPECT_EQ(view.calls.back(), 'T');
}

// A routine from outside may fault where the check before loading it did
// not look: the message then says which routine and at which argument,
// while a built-in's fault keeps the window's plain message.
TYPED_TEST(FloatingPointErrorInPassTest, FaultOfARoutineFromOutsideNamesItAndTheArgument)
{
    using T = TypeParam;
    const char* const word = PrecisionWord(TPrecisionOf<T>::value);
    for (const Pass<T>& pass : AllPasses<T>()) {
        SCOPED_TRACE(pass.name);
        for (const TRoutineKind kind : {TRoutineKind::Sequence, TRoutineKind::LibraryFunction}) {
            TRoutine mine = RoutineOf<T>(OutOfDomainFromHalf<T>, "Mine");
            mine.Kind = kind;
            TRecordingView view;
            try {
                pass.run(view, mine);
                ADD_FAILURE() << "no fault";
            } catch (const platform::EMathError& e) {
                const std::string message = e.what();
                const std::string expected =
                    std::string("Invalid floating point operation in Mine (") + word + ") at x = ";
                ASSERT_EQ(message.substr(0, expected.size()), expected);
                // The argument is one at which the routine faults, with the
                // digits that give it back exactly as a T.
                const std::string text = message.substr(expected.size());
                T x;
                if constexpr (std::is_same_v<T, float>)
                    x = std::strtof(text.c_str(), nullptr);
                else if constexpr (std::is_same_v<T, double>)
                    x = std::strtod(text.c_str(), nullptr);
                else
                    x = std::strtold(text.c_str(), nullptr);
                EXPECT_GE(x, T(0.5));
                char again[64];
                std::snprintf(again, sizeof again, "%.*Lg", TPrecisionTraits<T>::DecimalDigits,
                              static_cast<long double>(x));
                EXPECT_EQ(text, again);
            }
            platform::ResetFloatingPoint();
        }
        TRecordingView builtIn;
        TRoutine plain = RoutineOf<T>(OutOfDomainFromHalf<T>, "ArcCos_QV_IA32_1");
        try {
            pass.run(builtIn, plain);
            ADD_FAILURE() << "no fault";
        } catch (const platform::EInvalidOp& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation");
        }
        platform::ResetFloatingPoint();
    }
}
