/*
 * Checks that ValidatePrecision runs the sweep, the round trip and the special points in that
 * order on one view, using the passes of the routine's own precision. One test sets a combined run
 * against three single runs recorded on views of their own; the other runs a routine of each
 * precision and looks at the words, captions and precisions the view received.
 */
#include "RecordingView.h"
#include "TestRoutines.h"
#include "validation/PrecisionValidation.h"
#include "validation/RoundTrip.h"
#include "validation/SpecialPoints.h"
#include "validation/Sweep.h"
#include "variants/VariantTable.h"

#include <gtest/gtest.h>

template <class T>
class PrecisionValidationTest : public ::testing::Test {
};
TYPED_TEST_SUITE(PrecisionValidationTest, ValidationTypes);

TYPED_TEST(PrecisionValidationTest, SweepRoundTripAndSpecialPointsInOrder)
{
    using T = TypeParam;
    // The HRB variant: its lines differ from pass to pass.
    const TRoutine hrb = BuiltIn<T>(2);
    // One fresh view for each pass, so each recording holds that pass alone and can be compared
    // piece by piece.
    TRecordingView sweep, roundTrip, special;
    ValidateSweep<T>(sweep, hrb);
    ValidateRoundTrip<T>(roundTrip, hrb);
    ValidateSpecialPoints<T>(special, hrb);

    TRecordingView all;
    ValidatePrecision(all, hrb);

    ASSERT_EQ(all.reportLines.size(), 3u);
    EXPECT_EQ(all.reportLines[0], sweep.reportLines.at(0));
    EXPECT_EQ(all.reportLines[1], roundTrip.reportLines.at(0));
    EXPECT_EQ(all.reportLines[2], special.reportLines.at(0));
    for (const std::string& line : all.reportLines)
        EXPECT_EQ(line.rfind("ArcCos_HRB_IA32_1\t", 0), 0u) << line;
    // Equal call strings prove both the order of the passes and that nothing is called on the view
    // before, between or after them.
    EXPECT_EQ(all.calls, sweep.calls + roundTrip.calls + special.calls);
    // The chart keeps the round trip's curve; the edit the last verdict.
    EXPECT_EQ(all.series1, roundTrip.series1);
    EXPECT_EQ(all.verdicts.back(), special.verdicts.back());
    EXPECT_EQ(all.maxErrorTexts.back(), special.maxErrorTexts.back());
}

TEST(PrecisionValidation, TheRoutinesOwnPrecisionIsRun)
{
    // The untyped validation picks the passes of the routine's precision.
    const struct {
        TRoutine routine;
        const char* word;
        const char* caption;
        TPrecision precision;
    } cases[] = {
        {BuiltIn<float>(0), "Single", "Error*1E7", TPrecision::Single},
        {BuiltIn<double>(0), "Double", "Error*1E15", TPrecision::Double},
        {BuiltIn<long double>(0), "Extended", "Error*1E19", TPrecision::Extended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TRecordingView view;
        ValidatePrecision(view, c.routine);
        ASSERT_EQ(view.reportLines.size(), 3u);
        for (const std::string& line : view.reportLines)
            EXPECT_EQ(line.rfind(std::string("ArcCos_RTL_IA32_1\t") + c.word + "\tPassed\tMaxError : ", 0), 0u) << line;
        // Two entries for three passes: the sweep and the round trip each set up the chart, and
        // the special points draw none.
        EXPECT_EQ(view.captions, (std::vector<std::string>{c.caption, c.caption}));
        EXPECT_EQ(view.precisions, (std::vector<TPrecision>{c.precision, c.precision}));
    }
}
