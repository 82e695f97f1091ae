// The one time-left estimate: the pace of what is done, the rules a run of
// many small steps waits for, and the guess a run with a known floor per
// step gives before its first step ends.
#include "platform/TimeLeft.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(TimeLeftTest, AtThePaceSoFarOnceTheRulesAreMet)
{
    // An accuracy check's rules: half a second and a thousandth of the work.
    const TTimeLeftRules quickSteps{.LeastSeconds = 0.5, .LeastShare = 0.001};
    const struct {
        double Seconds, Done, Total;
        TTimeLeftRules Rules;
        std::optional<double> Left;
    } cases[] = {
        {10, 1, 4, {}, 30.0},
        {10, 4, 4, {}, 0.0},
        {10, 0, 4, {}, std::nullopt},              // nothing done yet
        {10, 5, 4, {}, std::nullopt},              // more done than there is
        {10, -1, 4, {}, std::nullopt},             // a step count from before the start
        {0.2, 50, 100, quickSteps, std::nullopt},  // too soon to tell
        {10, 1, 10000, quickSteps, std::nullopt},  // too little done to tell
        {10, 10, 10000, quickSteps, 9990.0},       // a thousandth exactly
        {0.5, 50, 100, quickSteps, 0.5},           // half a second exactly
        {10, 10, 100, quickSteps, 90.0},
        // A guess of 2 s a step until the pace is known, then the pace.
        {0, 0, 5, {.StepGuess = 2}, 10.0},
        {1, 0, 5, {.LeastSeconds = 3, .StepGuess = 2}, 10.0},
        {1, 1, 5, {.LeastSeconds = 3, .StepGuess = 2}, 8.0},
        {4, 1, 5, {.LeastSeconds = 3, .StepGuess = 2}, 16.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsLeftAtPace(c.Seconds, c.Done, c.Total, c.Rules), c.Left)
            << c.Seconds << " s, " << c.Done << " of " << c.Total;
}

TEST(TimeLeftTest, TextInWholeSeconds)
{
    const struct {
        double Seconds;
        const char* Text;
    } cases[] = {
        {10, "about 10 s left"},          {90, "about 1 min 30 s left"}, {65, "about 1 min 05 s left"},
        {29970, "about 8 h 19 min left"}, {0.4, "about 0 s left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeLeftText(c.Seconds), c.Text) << c.Seconds;
}

}  // namespace
