#include "platform/Exceptions.h"
#include "tests/cpu/CpuidTables.h"
#include "tests/sysinfo/SysinfoTesting.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace {

// A performance counter that moves by one count per reading (or as Reading
// says) and a time-stamp counter that answers from a list.
struct TFakeClock {
    std::int64_t Frequency = 1000;
    std::function<std::int64_t(int read)> Reading = [](int read) { return 5000 + read; };
    std::vector<std::int64_t> TimeStamps{1000000, 1012345};
    // In place of the list, when set: the reading given the number of
    // counter readings so far and the time-stamp reading's own number.
    std::function<std::int64_t(int counterReads, int read)> TimeStampAt;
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
            if (clock->TimeStampAt)
                return clock->TimeStampAt(clock->CounterReads, clock->TimeStampReads++);
            const std::size_t read = static_cast<std::size_t>(clock->TimeStampReads++);
            return clock->TimeStamps.at(std::min(read, clock->TimeStamps.size() - 1));
        },
        // The method the recorded processor's CPUID gives.
        {},
    });
    return clock;
}

// With one count per reading and a frequency of 1000, reading 0 opens the
// warm-up, reading 500 ends it, reading 501 opens the window and reading
// 751 is its end point.
constexpr int LastWindowRead = 751;

// A processor whose highest extended leaf is maxExtendedLeaf and whose leaf
// 0x80000007 answers edx there.
cputables::TCpuidTable PowerManagementLeaf(std::uint32_t maxExtendedLeaf, std::uint32_t edx)
{
    return cputables::TCpuidTable{
        cputables::VendorLeaf(1, "GenuineIntel"),
        {0x80000000, {maxExtendedLeaf, 0, 0, 0}},
        {0x80000007, {0, 0, 0, edx}},
    };
}

constexpr std::uint32_t InvariantTsc = 1u << 8;

// The fake clocks measure as a processor without an invariant counter does,
// through the warm-up and the quarter-second window, unless a test says
// otherwise.
class CpuClock : public SysinfoTest {
protected:
    void SetUp() override
    {
        SysinfoTest::SetUp();
        WithInvariantCounter(false);
    }
    void TearDown() override
    {
        cpu_.reset();
        SysinfoTest::TearDown();
    }
    void WithInvariantCounter(bool invariant)
    {
        cpu_.reset();
        cpu_.emplace(PowerManagementLeaf(0x80000008, invariant ? InvariantTsc : 0));
    }
    void WithThisProcessor() { cpu_.reset(); }

    std::optional<cputables::TRecordedCpu> cpu_;
};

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

// The one real measurement of the tests, by this processor's method.
TEST_F(CpuClock, RealMeasurementIsAPlausibleProcessorClock)
{
    WithThisProcessor();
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

TEST_F(CpuClock, MethodFollowsTheInvariantCounterBit)
{
    using sysinfosources::TClockMethod;
    struct TCase {
        std::uint32_t MaxExtendedLeaf;
        std::uint32_t Edx;
        TClockMethod Method;
    };
    const TCase cases[] = {
        {0x80000007, InvariantTsc, TClockMethod::ShortWindow},
        {0x80000008, InvariantTsc | 0xFF, TClockMethod::ShortWindow},
        {0x80000008, 0, TClockMethod::WarmedQuarterSecond},
        {0x80000008, ~InvariantTsc, TClockMethod::WarmedQuarterSecond},
        // No leaf 0x80000007 to read the bit from, whatever EDX says.
        {0x80000006, InvariantTsc, TClockMethod::WarmedQuarterSecond},
        {0, InvariantTsc, TClockMethod::WarmedQuarterSecond},
        // An answer outside the extended range is no maximum at all.
        {0x00000016, InvariantTsc, TClockMethod::WarmedQuarterSecond},
        {0xFFFFFFFF, InvariantTsc, TClockMethod::WarmedQuarterSecond},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(sysinfosources::ClockMethodFor(c.MaxExtendedLeaf, c.Edx), c.Method)
            << std::hex << c.MaxExtendedLeaf << " " << c.Edx;
}

TEST_F(CpuClock, TheProcessorsMethodIsAskedOfCpuid)
{
    using sysinfosources::TClockMethod;
    WithInvariantCounter(true);
    EXPECT_EQ(sysinfosources::ClockMethodOfProcessor(), TClockMethod::ShortWindow);
    WithInvariantCounter(false);
    EXPECT_EQ(sysinfosources::ClockMethodOfProcessor(), TClockMethod::WarmedQuarterSecond);

    // Below the leaf, its EDX is not read: the bit set there counts for nothing.
    cpu_.reset();
    cputables::TCpuidTable table = PowerManagementLeaf(0x80000006, InvariantTsc);
    cpu_.emplace(table);
    EXPECT_EQ(sysinfosources::ClockMethodOfProcessor(), TClockMethod::WarmedQuarterSecond);
}

// With one count per reading at 1000 a second, a time-stamp counter at
// 3000 per count (3 MHz) and the counter reading bracketed by two time-stamp
// readings: the window opens at reading 0 and its end point, 20 counts on,
// is reading 20; the closing pair is reading 21. No warm-up comes first.
TEST_F(CpuClock, InvariantCounterIsTimedOverTwentyMilliseconds)
{
    WithInvariantCounter(true);
    auto clock = InstallFakeClock();
    clock->TimeStampAt = [](int counterReads, int) { return std::int64_t{3000} * counterReads; };
    EXPECT_EQ(GetCpuClockHz(), 3e6);
    EXPECT_EQ(clock->FrequencyReads, 1);
    // Three bracketed readings at each end, the polling between.
    EXPECT_EQ(clock->CounterReads, 3 + 18 + 3);
    EXPECT_TRUE(CpuClockMeasured);
}

// An interrupt between a counter reading and the time-stamp reading after it
// (900 ticks late at the closing pair's first try) would put the window's end
// 450 ticks late at the midpoint: the tighter pair after it is taken.
TEST_F(CpuClock, InvariantCounterLeavesAnInterruptedReadingOut)
{
    WithInvariantCounter(true);
    auto clock = InstallFakeClock();
    constexpr int ClosingPairsFirstAfter = 7;
    clock->TimeStampAt = [](int counterReads, int read) {
        return std::int64_t{3000} * counterReads + (read == ClosingPairsFirstAfter ? 900 : 0);
    };
    EXPECT_EQ(GetCpuClockHz(), 3e6);
}

TEST_F(CpuClock, InvariantCounterFailuresAsBefore)
{
    WithInvariantCounter(true);
    {
        auto clock = InstallFakeClock();
        clock->FailingRead = 10;
        ExpectOSError([] { GetCpuClockHz(); }, EIO);
        EXPECT_FALSE(CpuClockMeasured);
    }
    {
        auto clock = InstallFakeClock();
        clock->Reading = [](int) { return std::int64_t{42}; };
        clock->Frequency = 49;  // a window of no counts at all, then a counter that stands still
        clock->TimeStampAt = [](int counterReads, int) { return std::int64_t{10} * counterReads; };
        ExpectOSError([] { GetCpuClockHz(); }, EINVAL);
    }
}

// Ticks over a 20 ms span of the nanosecond clock, as the header prints them:
// values either side of a twentieth of a megahertz, the tie, and a span that
// overshoots its end point enough to change the digit.
TEST_F(CpuClock, ShortWindowsRateInTheHeadersMegahertz)
{
    struct TCase {
        std::int64_t Ticks;
        std::int64_t Span;
        const char* Mhz;
    };
    const TCase cases[] = {
        {57864999, 20000000, ", 2893.2 MHz"},  // 2893.24995
        {57865001, 20000000, ", 2893.3 MHz"},  // 2893.25005
        {57865000, 20000000, ", 2893.2 MHz"},  // 2893.25 exactly: the even digit
        {57865001, 20000050, ", 2893.2 MHz"},  // 2893.2428...
        {20000000, 20000000, ", 1000.0 MHz"},
    };
    cpu_.reset();
    cputables::TRecordedCpu katmai(cputables::PentiumIIIKatmai());
    WithProcessors(1);
    for (const TCase& c : cases) {
        sysinfosources::ResetCpuClock();
        ClockMeasuredAt(sysinfosources::ClockHzFromWindow(c.Ticks, 1000000000, c.Span));
        const std::string text = GetCpuDescriptionText();
        ASSERT_GE(text.size(), std::strlen(c.Mhz));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.Mhz)), c.Mhz) << c.Ticks << " / " << c.Span;
    }
    EXPECT_EQ(sysinfosources::ClockHzFromWindow(57865001, 1000000000, 20000000), 2893250050.0);
}
