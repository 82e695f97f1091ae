#include "platform/Exceptions.h"
#include "tests/sysinfo/SysinfoTesting.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// A performance counter that moves by one count per reading (or as Reading
// says) and a time-stamp counter that answers from a list.
struct TFakeClock {
    std::int64_t Frequency = 1000;
    std::function<std::int64_t(int read)> Reading = [](int read) { return 5000 + read; };
    std::vector<std::int64_t> TimeStamps{1000000, 1012345};
    int FailingRead = -1;
    bool FrequencyFails = false;
    int FrequencyReads = 0;
    int CounterReads = 0;
    int TimeStampReads = 0;
};

std::shared_ptr<TFakeClock> InstallFakeClock()
{
    auto clock = std::make_shared<TFakeClock>();
    sysinfosources::SetClockSource({
        [clock](std::int64_t& frequency) {
            ++clock->FrequencyReads;
            if (clock->FrequencyFails) {
                errno = EIO;
                return false;
            }
            frequency = clock->Frequency;
            return true;
        },
        [clock](std::int64_t& counter) {
            const int read = clock->CounterReads++;
            if (read == clock->FailingRead) {
                errno = EIO;
                return false;
            }
            counter = clock->Reading(read);
            return true;
        },
        [clock] {
            const std::size_t read = static_cast<std::size_t>(clock->TimeStampReads++);
            return clock->TimeStamps.at(std::min(read, clock->TimeStamps.size() - 1));
        },
    });
    return clock;
}

// With one count per reading and a frequency of 1000, reading 0 opens the
// warm-up, reading 500 ends it, reading 501 opens the window and reading
// 751 is its end point.
constexpr int LastWindowRead = 751;

class CpuClock : public SysinfoTest {};

void ExpectOSError(const std::function<void()>& call, int code)
{
    try {
        call();
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), code);
        EXPECT_EQ(std::string(e.what()),
                  "System Error.  Code: " + std::to_string(code) + ".\r\n" + std::strerror(code));
    }
}

}  // namespace

TEST_F(CpuClock, ExactEndPointGivesFourTimesTheTimeStampAdvance)
{
    auto clock = InstallFakeClock();
    clock->TimeStamps = {1000000, 1012345};
    EXPECT_EQ(GetCpuClockHz(), 4.0 * 12345);
    EXPECT_EQ(clock->CounterReads, LastWindowRead + 1);
    EXPECT_EQ(clock->TimeStampReads, 2);
    EXPECT_TRUE(CpuClockMeasured);
    EXPECT_EQ(CpuClockHzCache, 4.0 * 12345);
}

TEST_F(CpuClock, DivisorIsTheObservedSpanNotThePlannedWindow)
{
    auto clock = InstallFakeClock();
    // The last reading overshoots the end point by ten counts: 2600 time
    // stamps over 260 counts of a 1000-Hz counter.
    clock->Reading = [](int read) { return read < LastWindowRead ? 5000 + read : 5000 + LastWindowRead + 10; };
    clock->TimeStamps = {7, 2607};
    EXPECT_EQ(GetCpuClockHz(), 10000.0);
}

TEST_F(CpuClock, WaitsCompareTheCounterAsSigned)
{
    // A counter running through zero from below: the end points lie above
    // zero and the negative readings before them are below.
    auto clock = InstallFakeClock();
    clock->Reading = [](int read) { return std::int64_t(read) - 600; };
    clock->TimeStamps = {0, 1000};
    EXPECT_EQ(GetCpuClockHz(), 4000.0);
    EXPECT_EQ(clock->CounterReads, LastWindowRead + 1);
}

TEST_F(CpuClock, AStalledWindowStillGivesTheRate)
{
    // A nanosecond counter whose window is held up (a stopped process, a
    // paused machine): the product of the time-stamp advance and the
    // frequency no longer fits 64 bits, the quotient still does.
    struct Case {
        const char* What;
        std::int64_t WindowNs;
        std::int64_t TimeStampAdvance;
        double Hz;
    };
    const Case cases[] = {
        {"a quarter second, as planned", 250000000, 600000000, 2.4e9},
        {"3.8 s at 2.4 GHz, the last that fits", 3800000000, 9120000000, 2.4e9},
        {"4 s at 2.4 GHz", 4000000000, 9600000000, 2.4e9},
        {"ten minutes at 3 GHz", 600000000000, 1800000000000, 3e9},
        {"a day at 2.4 GHz", 86400000000000, 207360000000000, 2.4e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        sysinfosources::ResetCpuClock();
        auto clock = InstallFakeClock();
        clock->Frequency = 1000000000;
        // Warm-up from 0 to half a second, the window opens at 0.5 s and its
        // only reading comes WindowNs later.
        clock->Reading = [c](int read) -> std::int64_t {
            if (read == 0)
                return 0;
            if (read == 1)
                return 500000000;
            if (read == 2)
                return 500000000;
            return 500000000 + c.WindowNs;
        };
        clock->TimeStamps = {123456789, 123456789 + c.TimeStampAdvance};
        EXPECT_EQ(GetCpuClockHz(), c.Hz);
        EXPECT_EQ(clock->CounterReads, 4);
    }
}

TEST_F(CpuClock, TheProductIsTheMachinesWhereItFits)
{
    // Products just below the 64-bit limit, and a frequency that is not a
    // power of ten, give exactly the quotient of the two converted values.
    struct Case {
        std::int64_t Frequency;
        std::int64_t Span;
        std::int64_t Advance;
    };
    const Case cases[] = {
        {1000000000, 9000000000, 9223372036},  // product 9223372036000000000
        {3579545, 894886, 2576000000000},      // a 3.58-MHz counter
        {10000000, 2500001, 922337203685},     // a 10-MHz counter, one count over
    };
    for (const Case& c : cases) {
        sysinfosources::ResetCpuClock();
        auto clock = InstallFakeClock();
        clock->Frequency = c.Frequency;
        clock->Reading = [c](int read) -> std::int64_t {
            if (read < 2)
                return read == 0 ? 0 : c.Frequency / 2;
            return read == 2 ? c.Frequency / 2 : c.Frequency / 2 + c.Span;
        };
        clock->TimeStamps = {5, 5 + c.Advance};
        const long double expected =
            static_cast<long double>(c.Advance * c.Frequency) / static_cast<long double>(c.Span);
        EXPECT_EQ(GetCpuClockHz(), static_cast<double>(expected)) << c.Frequency;
    }
}

TEST_F(CpuClock, SecondCallReadsNothing)
{
    auto clock = InstallFakeClock();
    const double first = GetCpuClockHz();
    const int frequencyReads = clock->FrequencyReads;
    const int counterReads = clock->CounterReads;
    const int timeStampReads = clock->TimeStampReads;
    clock->TimeStamps = {0, 999999};
    EXPECT_EQ(GetCpuClockHz(), first);
    EXPECT_EQ(clock->FrequencyReads, frequencyReads);
    EXPECT_EQ(clock->CounterReads, counterReads);
    EXPECT_EQ(clock->TimeStampReads, timeStampReads);
}

TEST_F(CpuClock, AFailingCounterRaisesAndTheNextCallMeasuresAgain)
{
    struct Case {
        const char* What;
        bool FrequencyFails;
        int FailingRead;
    };
    const Case cases[] = {
        {"frequency", true, -1},
        {"start of the warm-up", false, 0},
        {"polling in the warm-up", false, 250},
        {"start of the window", false, 501},
        {"polling in the window", false, 600},
        {"last reading of the window", false, LastWindowRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        sysinfosources::ResetCpuClock();
        auto clock = InstallFakeClock();
        clock->FrequencyFails = c.FrequencyFails;
        clock->FailingRead = c.FailingRead;
        ExpectOSError([] { GetCpuClockHz(); }, EIO);
        EXPECT_FALSE(CpuClockMeasured);

        clock->FrequencyFails = false;
        clock->FailingRead = -1;
        clock->CounterReads = 0;
        clock->TimeStampReads = 0;
        EXPECT_EQ(GetCpuClockHz(), 4.0 * 12345);
        EXPECT_EQ(clock->FrequencyReads, 2);
        EXPECT_TRUE(CpuClockMeasured);
    }
}

TEST_F(CpuClock, ACounterThatCannotTimeAnythingIsAnErrorNotAHang)
{
    struct Case {
        const char* What;
        std::int64_t Frequency;
    };
    for (const Case& c : {Case{"zero frequency", 0}, Case{"negative frequency", -1000}}) {
        SCOPED_TRACE(c.What);
        auto clock = InstallFakeClock();
        clock->Frequency = c.Frequency;
        ExpectOSError([] { GetCpuClockHz(); }, EINVAL);
        EXPECT_FALSE(CpuClockMeasured);
        EXPECT_EQ(clock->CounterReads, 0);
    }

    // A frequency below 4 opens a window of no counts; a counter that then
    // stands still gives nothing to divide by.
    auto clock = InstallFakeClock();
    clock->Frequency = 3;
    clock->Reading = [](int read) { return read < 2 ? 5000 + read : 5001; };
    ExpectOSError([] { GetCpuClockHz(); }, EINVAL);
    EXPECT_FALSE(CpuClockMeasured);
}

TEST_F(CpuClock, SystemCounterAdvancesInNanoseconds)
{
    std::int64_t frequency = 0, first = 0, second = 0;
    ASSERT_TRUE(sysinfosources::SystemQueryFrequency(frequency));
    EXPECT_EQ(frequency, 1000000000);
    ASSERT_TRUE(sysinfosources::SystemQueryCounter(first));
    ASSERT_TRUE(sysinfosources::SystemQueryCounter(second));
    EXPECT_GE(second, first);
    EXPECT_GT(first, 0);
    const std::int64_t earlier = ReadTimeStampCounter();
    const std::int64_t later = ReadTimeStampCounter();
    EXPECT_LE(earlier, later);
}

// The one real measurement of the tests (three quarters of a second).
TEST_F(CpuClock, RealMeasurementIsAPlausibleProcessorClock)
{
    const double hz = GetCpuClockHz();
    EXPECT_GT(hz, 1e8);
    EXPECT_LT(hz, 1e10);
    EXPECT_EQ(GetCpuClockHz(), hz);
    RecordProperty("TimeStampCounterHz", std::to_string(hz));
}

// The measurement on a thread of its own: the same counters read in the same
// order, all on that thread, the same figure stored; joined, the caller's
// GetCpuClockHz reads nothing more.
TEST_F(CpuClock, InTheBackgroundTheSameMeasurementOnAnotherThread)
{
    auto clock = InstallFakeClock();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> readsHere{0};
    clock->Reading = [&readsHere, caller](int read) {
        if (std::this_thread::get_id() == caller)
            ++readsHere;
        return std::int64_t(5000 + read);
    };
    {
        TCpuClockInBackground background;
        background.Join();
        EXPECT_EQ(sysinfosources::RunningClockMeasurements(), 0);
        EXPECT_TRUE(CpuClockMeasured);
        EXPECT_EQ(GetCpuClockHz(), 4.0 * 12345);
    }
    EXPECT_EQ(readsHere, 0);
    EXPECT_EQ(clock->FrequencyReads, 1);
    EXPECT_EQ(clock->CounterReads, LastWindowRead + 1);
    EXPECT_EQ(clock->TimeStampReads, 2);
}

TEST_F(CpuClock, InTheBackgroundNothingStartsOnceMeasured)
{
    ClockMeasuredAt(1234.5e6);
    auto clock = InstallFakeClock();
    {
        TCpuClockInBackground background;
        background.Join();
    }
    EXPECT_EQ(clock->FrequencyReads, 0);
    EXPECT_EQ(clock->CounterReads, 0);
    EXPECT_EQ(GetCpuClockHz(), 1234.5e6);
}

// A failure in the background raises nothing there: the clock stays
// unmeasured, and the caller's own call meets the error as it always did.
TEST_F(CpuClock, InTheBackgroundAFailureIsLeftToTheCallersCall)
{
    auto clock = InstallFakeClock();
    clock->FailingRead = 600;
    {
        TCpuClockInBackground background;
        background.Join();
        EXPECT_FALSE(CpuClockMeasured);
        clock->CounterReads = 0;
        ExpectOSError([] { GetCpuClockHz(); }, EIO);
    }
    clock->FailingRead = -1;
    clock->CounterReads = 0;
    clock->TimeStampReads = 0;
    EXPECT_EQ(GetCpuClockHz(), 4.0 * 12345);
}

// Destroyed without a join, as when a pass ends the command by an error: the
// measurement stops, in the warm-up or in the window, stores nothing, and no
// thread is left running.
TEST_F(CpuClock, InTheBackgroundDestroyedItStopsAndWaits)
{
    for (const std::int64_t stuckAt : {std::int64_t(100), std::int64_t(501)}) {
        SCOPED_TRACE(stuckAt);
        sysinfosources::ResetCpuClock();
        auto clock = InstallFakeClock();
        // The counter stands still at stuckAt: neither wait would ever end.
        std::atomic<bool> stuck{false};
        clock->Reading = [&stuck, stuckAt](int read) {
            if (read >= stuckAt)
                stuck = true;
            return std::int64_t(5000 + std::min<std::int64_t>(read, stuckAt));
        };
        {
            TCpuClockInBackground background;
            while (!stuck)
                std::this_thread::yield();
            EXPECT_EQ(sysinfosources::RunningClockMeasurements(), 1);
        }
        EXPECT_EQ(sysinfosources::RunningClockMeasurements(), 0);
        EXPECT_FALSE(CpuClockMeasured);
        EXPECT_EQ(CpuClockHzCache, 0);
    }
}

// Started early (as the program does for /V) and started again by the
// command: one measurement, which the command takes over and joins.
TEST_F(CpuClock, InTheBackgroundOneMeasurementHowEverOftenStarted)
{
    auto clock = InstallFakeClock();
    StartCpuClockInBackground();
    StartCpuClockInBackground();
    {
        TCpuClockInBackground command;
        command.Join();
    }
    EXPECT_EQ(clock->FrequencyReads, 1);
    EXPECT_EQ(clock->CounterReads, LastWindowRead + 1);
    EXPECT_EQ(GetCpuClockHz(), 4.0 * 12345);
    EXPECT_EQ(sysinfosources::RunningClockMeasurements(), 0);
}
