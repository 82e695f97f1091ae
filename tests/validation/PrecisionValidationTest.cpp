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
protected:
    void TearDown() override { SetArcCosSlotsToStartValues(); }
};
TYPED_TEST_SUITE(PrecisionValidationTest, ValidationTypes);

TYPED_TEST(PrecisionValidationTest, SweepRoundTripAndSpecialPointsInOrder)
{
    using T = TypeParam;
    // The HRB variant: its lines differ from pass to pass.
    ArcCosSlot<T>() = VariantRoutine<T>(2);
    TRecordingView sweep, roundTrip, special;
    sweep.variantName = roundTrip.variantName = special.variantName = "ArcCos_HRB_IA32_1";
    ValidateSweep<T>(sweep);
    ValidateRoundTrip<T>(roundTrip);
    ValidateSpecialPoints<T>(special);

    TRecordingView all;
    all.variantName = "ArcCos_HRB_IA32_1";
    ValidatePrecision<T>(all);

    ASSERT_EQ(all.reportLines.size(), 3u);
    EXPECT_EQ(all.reportLines[0], sweep.reportLines.at(0));
    EXPECT_EQ(all.reportLines[1], roundTrip.reportLines.at(0));
    EXPECT_EQ(all.reportLines[2], special.reportLines.at(0));
    EXPECT_EQ(all.calls, sweep.calls + roundTrip.calls + special.calls);
    // The chart keeps the round trip's curve; the edit the last verdict.
    EXPECT_EQ(all.series1, roundTrip.series1);
    EXPECT_EQ(all.colors.back(), special.colors.back());
    EXPECT_EQ(all.maxErrorTexts.back(), special.maxErrorTexts.back());
}

TEST(PrecisionValidation, NamedCommandsRunTheirPrecision)
{
    SetArcCosSlotsToStartValues();
    const struct {
        void (*command)(IValidationView&);
        const char* word;
        const char* caption;
    } cases[] = {
        {ValidateSinglePrecision, "Single", "Error*1E7"},
        {ValidateDoublePrecision, "Double", "Error*1E15"},
        {ValidateExtendedPrecision, "Extended", "Error*1E19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TRecordingView view;
        c.command(view);
        ASSERT_EQ(view.reportLines.size(), 3u);
        for (const std::string& line : view.reportLines)
            EXPECT_EQ(line.rfind(std::string("ArcCos_RTL_IA32_1\t") + c.word + "\tPassed\tMaxError : ", 0), 0u) << line;
        EXPECT_EQ(view.captions, (std::vector<std::string>{c.caption, c.caption}));
    }
}
