#include "statistics/CoreClock.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

const char* CoreClockMethodText(TCoreClockMethod method)
{
    return method == TCoreClockMethod::CycleCounter ? "hardware cycle counter (perf_event_open)"
                                                    : "dependent-add chain";
}

double MedianClockHz(const std::vector<TClockWindow>& windows)
{
    std::vector<double> rates;
    for (const TClockWindow& w : windows)
        if (w.Nanoseconds > 0)
            rates.push_back(w.Cycles / w.Nanoseconds * 1e9);
    if (rates.empty())
        return 0;
    std::sort(rates.begin(), rates.end());
    const std::size_t n = rates.size();
    return n % 2 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
}

TCycleCounter::TCycleCounter()
{
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_CPU_CYCLES;
    // User mode only: what perf_event_paranoid 2, Debian's default, allows.
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    // This thread, on whichever processor it runs.
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (fd_ < 0)
        return;
    // A counter that opens but cannot be read is as good as none.
    if (!Read()) {
        close(fd_);
        fd_ = -1;
    }
}

TCycleCounter::~TCycleCounter()
{
    if (fd_ >= 0)
        close(fd_);
}

std::optional<std::uint64_t> TCycleCounter::Read() const
{
    std::uint64_t value = 0;
    if (fd_ < 0 || read(fd_, &value, sizeof value) != static_cast<ssize_t>(sizeof value))
        return std::nullopt;
    return value;
}

namespace {

double Nanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr int AddsPerBlock = 1000;

// `blocks` blocks of 1000 adds, each waiting for the one before; the loop's
// own counter runs beside them, off the chain.
void AddChain(std::uint64_t blocks)
{
    std::uint64_t value = 0;
    const std::uint64_t one = 1;
    for (std::uint64_t b = 0; b < blocks; ++b)
        asm volatile(".rept 1000\n\tadd %1, %0\n\t.endr" : "+r"(value) : "r"(one));
    asm volatile("" : : "r"(value));
}

}  // namespace

std::vector<TClockWindow> MeasureClockWindows(int count, double windowSeconds, TCoreClockMethod& method)
{
    const TCycleCounter counter;
    method = counter.Available() ? TCoreClockMethod::CycleCounter : TCoreClockMethod::AddChain;

    // Blocks enough for one window, from a short run at the rate it shows.
    std::uint64_t blocks = 1000;
    for (;;) {
        const double t0 = Nanoseconds();
        AddChain(blocks);
        const double seconds = (Nanoseconds() - t0) * 1e-9;
        if (seconds >= windowSeconds / 4 || blocks >= (std::uint64_t(1) << 40)) {
            if (seconds > 0)
                blocks = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(blocks * (windowSeconds / seconds)));
            break;
        }
        blocks *= 4;
    }

    // The adds' count stands in for every window should the counter fail
    // to read even once, so that one method counts them all.
    std::vector<TClockWindow> byAdds, byCounter;
    for (int i = 0; i < count; ++i) {
        const std::optional<std::uint64_t> c0 = counter.Read();
        const double t0 = Nanoseconds();
        AddChain(blocks);
        const double t1 = Nanoseconds();
        const std::optional<std::uint64_t> c1 = counter.Read();
        byAdds.push_back({static_cast<double>(blocks) * AddsPerBlock, t1 - t0});
        if (c0 && c1)
            byCounter.push_back({static_cast<double>(*c1 - *c0), t1 - t0});
        else
            method = TCoreClockMethod::AddChain;
    }
    return method == TCoreClockMethod::CycleCounter ? byCounter : byAdds;
}

TCoreClock MeasureCoreClock(int count, double windowSeconds)
{
    TCoreClock clock;
    const std::vector<TClockWindow> windows = MeasureClockWindows(count, windowSeconds, clock.Method);
    clock.Hz = MedianClockHz(windows);
    return clock;
}

TCoreClockSpan::TCoreClockSpan() : windows_(MeasureClockWindows(5, 0.01, method_)) {}

TCoreClock TCoreClockSpan::Finish()
{
    TCoreClockMethod after = method_;
    const std::vector<TClockWindow> windowsAfter = MeasureClockWindows(5, 0.01, after);
    if (after != method_)
        windows_.clear();
    windows_.insert(windows_.end(), windowsAfter.begin(), windowsAfter.end());
    method_ = after;
    return {MedianClockHz(windows_), method_};
}
