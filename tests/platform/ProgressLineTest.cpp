// The progress line a long command shows on a terminal: nothing where no
// one watches, the line rewritten in place and erased at the end, and its
// times rounded the way a reader takes them in at a glance.
#include "platform/ProgressLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace {

TEST(ProgressLineTest, WritesOnlyWhenEnabledAndErasesItself)
{
    EXPECT_EQ(ProgressText(7, 30, "ArcCos_HRB_IA32_1 Double latency"), "[7/30] ArcCos_HRB_IA32_1 Double latency");
    std::ostringstream quiet;
    TProgressLine off(quiet, false);
    off.Show(1, 2, "x");
    off.Finish();
    EXPECT_TRUE(quiet.str().empty());

    // A clock the test moves: the first step after 1 s, the second at
    // 31 s, so that the first step took 30 s and the one left as long.
    std::ostringstream shown;
    double now = 100;
    TProgressLine on(shown, true, [&now] { return now; });
    on.Finish();
    EXPECT_TRUE(shown.str().empty()) << "nothing to erase yet";
    now = 101;
    on.Show(1, 2, "a");
    now = 131;
    on.Show(2, 2, "b");
    on.Show(2, 3, "c", 3725.4);
    on.Finish();
    EXPECT_EQ(shown.str(),
              "\r[1/2] a, 1 s elapsed\x1b[K"
              "\r[2/2] b, 31 s elapsed, about 31 s left\x1b[K"
              "\r[2/3] c, 31 s elapsed, about 1 h 02 min left\x1b[K\r\x1b[K");
}

TEST(ProgressLineTest, TimesInWholeSecondsMinutesAndHours)
{
    const struct {
        double seconds;
        const char* text;
    } durations[] = {{0, "0 s"},
                     {0.49, "0 s"},
                     {0.5, "1 s"},
                     {59.4, "59 s"},
                     {59.5, "1 min 00 s"},
                     {61, "1 min 01 s"},
                     {3599.4, "59 min 59 s"},
                     {3600, "1 h 00 min"},
                     {36000 + 59 * 60 + 59, "10 h 59 min"},
                     {-2, "0 s"}};
    for (const auto& d : durations)
        EXPECT_EQ(DurationText(d.seconds), d.text) << d.seconds;

    EXPECT_EQ(ProgressTimesText(12, std::nullopt), "12 s elapsed");
    EXPECT_EQ(ProgressTimesText(75, 40), "1 min 15 s elapsed, about 40 s left");
    // The rest at the pace so far; nothing to go by before the first is done.
    EXPECT_EQ(SecondsLeftAtPace(10, 1, 4), 30.0);
    EXPECT_EQ(SecondsLeftAtPace(10, 4, 4), 0.0);
    EXPECT_EQ(SecondsLeftAtPace(10, 0, 4), std::nullopt);
    EXPECT_EQ(SecondsLeftAtPace(10, 5, 4), std::nullopt);
}

}  // namespace
