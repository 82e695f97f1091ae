// The core clock's figure from its windows, and the windows as measured:
// counted by the cycle counter exactly where one can be read.
#include "statistics/CoreClock.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreClock, MedianRateOfTheWindowsLeavesOutEmptyOnes)
{
    const struct {
        std::vector<TClockWindow> windows;
        double hz;
    } cases[] = {
        {{}, 0},
        {{{100, 0}}, 0},
        {{{300, 100}}, 3e9},
        // Rates 3, 1 and 2 GHz, and a window of no length: 2 GHz.
        {{{300, 100}, {100, 100}, {5, 0}, {400, 200}}, 2e9},
        // An even count: the mean of the middle two, 2 and 4 GHz.
        {{{100, 100}, {200, 100}, {400, 100}, {800, 100}}, 3e9},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(MedianClockHz(c.windows), c.hz);
}

TEST(CoreClock, WindowsAreCountedByTheCounterWhereOneIsReadable)
{
    const bool counter = TCycleCounter().Available();
    TCoreClockMethod method = counter ? TCoreClockMethod::AddChain : TCoreClockMethod::CycleCounter;
    const std::vector<TClockWindow> windows = MeasureClockWindows(3, 0.001, method);
    EXPECT_EQ(method, counter ? TCoreClockMethod::CycleCounter : TCoreClockMethod::AddChain);
    ASSERT_EQ(windows.size(), 3u);
    for (const TClockWindow& w : windows) {
        EXPECT_GT(w.Nanoseconds, 0);
        EXPECT_GT(w.Cycles, 0);
    }
    const TCoreClock clock = MeasureCoreClock(3, 0.001);
    EXPECT_GT(clock.Hz, 0);
    EXPECT_EQ(clock.Method, method);
    EXPECT_STREQ(CoreClockMethodText(clock.Method),
                 counter ? "hardware cycle counter (perf_event_open)" : "dependent-add chain");
}

}  // namespace
