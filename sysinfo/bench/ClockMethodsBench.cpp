// The header's clock by both methods, interleaved (quarter second, short
// window, quarter second, ...), each run's megahertz as the log header
// prints it and its cost, then the medians and how often the two printed
// figures of a pair agree.
//
//   clock_methods_bench [pairs]     (20 pairs unless told)
#include "platform/FloatingPoint.h"
#include "sysinfo/SystemInfoSources.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// As GetCpuDescriptionText prints it: divided on the x87, one decimal.
std::string HeaderMhz(double hz)
{
    // The quotient is formed in long double and rounded once to double before printing: 2400012345
    // Hz becomes 2400.012345 and prints as "2400.0".
    const double mhz = static_cast<double>(static_cast<long double>(hz) / 1000000.0L);
    char text[64];
    // to_chars writes no terminating zero, so the string is built from the range up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, mhz, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

struct TRun {
    double Hz;
    double Seconds;
};

// The time covers the whole call, warm-up included where the method has one, on a clock that never
// steps back.
TRun Measure(sysinfosources::TClockMethod method)
{
    const auto start = std::chrono::steady_clock::now();
    const double hz = sysinfosources::MeasureCpuClockHzBy(method);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return {hz, spent.count()};
}

// Sorts its own copy, so the caller's runs keep their pair order. The list must not be empty; with
// 20 values the result is the mean of values[9] and values[10].
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before the first run, since HeaderMhz divides on the x87 under this control word.
    platform::Set8087CW(platform::DefaultFpuControlWord);
    // atoi yields 0 for text that is no number, and max lifts that to 1, so the medians below have
    // at least one value.
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    using sysinfosources::TClockMethod;
    std::printf("this processor's method: %s\n", sysinfosources::ClockMethodOfProcessor() == TClockMethod::ShortWindow
                                                     ? "short window (invariant counter)"
                                                     : "warm-up and quarter second");
    std::printf("%4s  %14s %10s %9s  %14s %10s %9s  %s\n", "pair", "0.75 s: Hz", "MHz", "ms", "20 ms: Hz", "MHz", "ms",
                "same");
    std::vector<double> longHz, shortHz, longMs, shortMs;
    int same = 0;
    for (int i = 0; i < pairs; ++i) {
        const TRun a = Measure(TClockMethod::WarmedQuarterSecond);
        const TRun b = Measure(TClockMethod::ShortWindow);
        // Compares the printed texts, not the distance: 2399.96 and 2400.04 MHz agree as "2400.0",
        // while 2400.04 and 2400.06 do not.
        const bool agree = HeaderMhz(a.Hz) == HeaderMhz(b.Hz);
        same += agree;
        longHz.push_back(a.Hz);
        shortHz.push_back(b.Hz);
        longMs.push_back(a.Seconds * 1e3);
        shortMs.push_back(b.Seconds * 1e3);
        std::printf("%4d  %14.1f %10s %9.2f  %14.1f %10s %9.2f  %s\n", i + 1, a.Hz, HeaderMhz(a.Hz).c_str(),
                    a.Seconds * 1e3, b.Hz, HeaderMhz(b.Hz).c_str(), b.Seconds * 1e3, agree ? "yes" : "NO");
    }
    // Relative to the long run of the same pair: 2400002400 Hz against 2400000000 Hz gives 1.
    std::vector<double> differences;
    for (std::size_t i = 0; i < longHz.size(); ++i)
        differences.push_back((shortHz[i] - longHz[i]) / longHz[i] * 1e6);
    // Each median is taken over its own column, so the figures on this line may stem from
    // different pairs.
    std::printf("median  %14.1f %10s %9.2f  %14.1f %10s %9.2f  %d of %d\n", Median(longHz),
                HeaderMhz(Median(longHz)).c_str(), Median(longMs), Median(shortHz), HeaderMhz(Median(shortHz)).c_str(),
                Median(shortMs), same, pairs);
    // Sorted here for front and back, the smallest and largest difference.
    std::sort(differences.begin(), differences.end());
    std::printf("short minus long, parts per million: min %.3f, median %.3f, max %.3f\n", differences.front(),
                Median(differences), differences.back());
    return 0;
}
