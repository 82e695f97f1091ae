#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "sysinfo/SystemInfoSources.h"

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>
#include <x86intrin.h>

bool CpuClockMeasured = false;
double CpuClockHzCache = 0;

namespace {

// Counter arithmetic wraps as the machine's does instead of being undefined
// when an end point lies beyond the range.
std::int64_t WrappingAdd(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t WrappingSub(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::int64_t QueryPerformanceFrequency()
{
    std::int64_t frequency = 0;
    if (!sysinfosources::active::QueryFrequency(frequency))
        platform::RaiseLastOSError();
    // A counter without a positive rate cannot time anything; the measuring
    // window would be empty and the quotient meaningless.
    if (frequency <= 0)
        platform::RaiseOSError(EINVAL);
    return frequency;
}

std::int64_t QueryPerformanceCounter()
{
    std::int64_t counter = 0;
    if (!sysinfosources::active::QueryCounter(counter))
        platform::RaiseLastOSError();
    return counter;
}

}  // namespace

std::int64_t ReadTimeStampCounter() { return static_cast<std::int64_t>(__rdtsc()); }

namespace {

// Clock measurements running on threads of their own.
std::atomic<int> RunningMeasurements{0};

// The counter's frequency divided by this is the short window: 20 ms.
constexpr std::int64_t ShortWindowsPerSecond = 50;

// A reading of the clock with the time-stamp counter read on either side of
// it, the counter's value taken as the midpoint. Of a few tries the tightest
// pair is kept, so that an interrupt between the two readings, which would
// shift a 20 ms window by whole microseconds, is left out.
struct TClockReading {
    std::int64_t Counter;
    std::int64_t TimeStamp;
};

TClockReading BracketedReading()
{
    constexpr int Tries = 3;
    TClockReading best{};
    std::int64_t bestGap = 0;
    for (int i = 0; i < Tries; ++i) {
        const std::int64_t before = sysinfosources::active::TimeStampCounter();
        const std::int64_t counter = QueryPerformanceCounter();
        const std::int64_t after = sysinfosources::active::TimeStampCounter();
        const std::int64_t gap = WrappingSub(after, before);
        if (i == 0 || gap < bestGap) {
            bestGap = gap;
            best = {counter, WrappingAdd(before, gap / 2)};
        }
    }
    return best;
}

// The rate from a window the caller has timed: a counter that stood still or
// ran backwards across it cannot give one.
double RateOfWindow(std::int64_t ticks, std::int64_t frequency, std::int64_t span)
{
    if (span <= 0)
        platform::RaiseOSError(EINVAL);
    return sysinfosources::ClockHzFromWindow(ticks, frequency, span);
}

// Steps 2 to 9 of the measurement: the rate, or nothing when `stop` (if
// any) was set before it was done. A failing counter raises its error.
std::optional<double> MeasureWarmedQuarterSecond(const std::atomic<bool>* stop)
{
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const std::int64_t frequency = QueryPerformanceFrequency();

    // Half a second of spinning first, so that a processor that clocks up
    // under load has done so before the window opens.
    const std::int64_t warmUpEnd = WrappingAdd(QueryPerformanceCounter(), frequency / 2);
    while (QueryPerformanceCounter() < warmUpEnd) {
        if (stopped())
            return std::nullopt;
    }

    const std::int64_t c0 = QueryPerformanceCounter();
    const std::int64_t t0 = sysinfosources::active::TimeStampCounter();
    const std::int64_t windowEnd = WrappingAdd(c0, frequency / 4);
    std::int64_t c;
    do {
        c = QueryPerformanceCounter();
        if (stopped())
            return std::nullopt;
    } while (c < windowEnd);
    const std::int64_t t1 = sysinfosources::active::TimeStampCounter();

    // Divide by the span actually observed: the last reading may overshoot
    // the end point.
    return RateOfWindow(WrappingSub(t1, t0), frequency, WrappingSub(c, c0));
}

// The invariant counter's rate over 20 ms, with no warm-up: its rate does not
// depend on the core's clock. Both ends are bracketed readings, the span the
// one observed between them.
std::optional<double> MeasureShortWindow(const std::atomic<bool>* stop)
{
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const std::int64_t frequency = QueryPerformanceFrequency();
    const TClockReading start = BracketedReading();
    const std::int64_t windowEnd = WrappingAdd(start.Counter, frequency / ShortWindowsPerSecond);
    while (QueryPerformanceCounter() < windowEnd) {
        if (stopped())
            return std::nullopt;
    }
    const TClockReading end = BracketedReading();
    return RateOfWindow(WrappingSub(end.TimeStamp, start.TimeStamp), frequency,
                        WrappingSub(end.Counter, start.Counter));
}

std::optional<double> MeasureCpuClockHz(const std::atomic<bool>* stop)
{
    return sysinfosources::active::ClockMethod() == sysinfosources::TClockMethod::ShortWindow
               ? MeasureShortWindow(stop)
               : MeasureWarmedQuarterSecond(stop);
}

}  // namespace

double GetCpuClockHz()
{
    if (CpuClockMeasured)
        return CpuClockHzCache;
    const double hz = *MeasureCpuClockHz(nullptr);
    CpuClockHzCache = hz;
    CpuClockMeasured = true;
    return hz;
}

namespace {

// The one measurement in the background. Never destroyed: should the
// program end while it runs, there is no joinable thread whose destruction
// would abort the exit.
struct TBackgroundClock {
    std::thread Thread;
    std::atomic<bool> Stop{false};
};

TBackgroundClock& BackgroundClock()
{
    static TBackgroundClock* const clock = new TBackgroundClock;
    return *clock;
}

}  // namespace

void StartCpuClockInBackground()
{
    TBackgroundClock& background = BackgroundClock();
    // Running already, or done and not yet joined: the stored state is the
    // thread's until the join.
    if (background.Thread.joinable() || CpuClockMeasured)
        return;
    background.Stop = false;
    ++RunningMeasurements;
    try {
        background.Thread = std::thread([&background] {
            // The quotient is taken on the x87 as in the foreground: under
            // the program's control word, whatever the thread started with.
            platform::Set8087CW(platform::DefaultFpuControlWord);
            try {
                if (const std::optional<double> hz = MeasureCpuClockHz(&background.Stop)) {
                    CpuClockHzCache = *hz;
                    CpuClockMeasured = true;
                }
            } catch (...) {
                // Left unmeasured: the header's own call measures again and
                // raises the error where it always has.
            }
            --RunningMeasurements;
        });
    } catch (const std::system_error&) {
        // No thread to be had: the header measures in the foreground.
        --RunningMeasurements;
    }
}

void JoinCpuClockInBackground()
{
    TBackgroundClock& background = BackgroundClock();
    if (background.Thread.joinable())
        background.Thread.join();
}

void StopCpuClockInBackground()
{
    BackgroundClock().Stop = true;
    JoinCpuClockInBackground();
}

TCpuClockInBackground::TCpuClockInBackground() { StartCpuClockInBackground(); }

TCpuClockInBackground::~TCpuClockInBackground() { StopCpuClockInBackground(); }

void TCpuClockInBackground::Join() { JoinCpuClockInBackground(); }

int sysinfosources::RunningClockMeasurements() { return RunningMeasurements.load(); }

sysinfosources::TClockMethod sysinfosources::ClockMethodFor(std::uint32_t maxExtendedLeaf,
                                                            std::uint32_t leaf80000007Edx)
{
    constexpr std::uint32_t InvariantTsc = 1u << 8;
    if (maxExtendedLeaf >= 0x80000007 && maxExtendedLeaf <= 0x8000FFFF && (leaf80000007Edx & InvariantTsc) != 0)
        return TClockMethod::ShortWindow;
    return TClockMethod::WarmedQuarterSecond;
}

sysinfosources::TClockMethod sysinfosources::ClockMethodOfProcessor()
{
    const std::uint32_t maxExtendedLeaf = ExecuteCpuid(0x80000000).EAX;
    // Leaf 0x80000007 is asked only where it exists: above the maximum some
    // processors repeat their highest basic leaf, whose EDX means something
    // else.
    const bool hasLeaf = maxExtendedLeaf >= 0x80000007 && maxExtendedLeaf <= 0x8000FFFF;
    return ClockMethodFor(maxExtendedLeaf, hasLeaf ? ExecuteCpuid(0x80000007).EDX : 0);
}

double sysinfosources::ClockHzFromWindow(std::int64_t ticks, std::int64_t frequency, std::int64_t span)
{
    // The product in 128 bits: with a nanosecond counter a 64-bit one
    // overflows once the window lasts about 3.8 s at 2.4 GHz (a stopped
    // process, a paused machine), and its wrapped value would then stand in
    // the log for the rest of the run. Where 64 bits do not overflow, this is
    // the same product.
    const __int128 product = static_cast<__int128>(ticks) * frequency;
    const long double quotient = static_cast<long double>(product) / static_cast<long double>(span);
    return static_cast<double>(quotient);
}

double sysinfosources::MeasureCpuClockHzBy(TClockMethod method)
{
    return *(method == TClockMethod::ShortWindow ? MeasureShortWindow(nullptr) : MeasureWarmedQuarterSecond(nullptr));
}
