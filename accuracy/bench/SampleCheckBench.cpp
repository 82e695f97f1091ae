// The processor time of the sampled checks, Double and Extended, with MPFR's
// arccos as first reference for every argument (TReferenceWay::Mpfr, the
// way before) and with ArcCosReference's enclosure (TReferenceWay::Fast),
// on the same arguments and threads, interleaved: Mpfr, Fast, Mpfr, Fast...
// It prints the medians, their ratio and whether every row was the same;
// the one-time build of TWideArcCos's segments is timed apart.
// Usage: sample_check_bench [--rounds=N] [--samples=N] [THREADS]
#include "BenchFigures.h"

#include "accuracy/AccuracyRoutines.h"
#include "accuracy/SampleArguments.h"
#include "accuracy/SampleCheck.h"
#include "accuracy/WideArcCos.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace accuracy;

bool SameRows(const std::vector<TAccuracyRow>& a, const std::vector<TAccuracyRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].Arguments != b[k].Arguments || a[k].NotCorrectlyRounded != b[k].NotCorrectlyRounded ||
            a[k].MaxStoredUlps != b[k].MaxStoredUlps || a[k].MaxStoredArgument != b[k].MaxStoredArgument ||
            a[k].MaxUnroundedUlps != b[k].MaxUnroundedUlps || a[k].MaxUnroundedArgument != b[k].MaxUnroundedArgument ||
            a[k].Search.Steps != b[k].Search.Steps || a[k].Profile.MaxUlps != b[k].Profile.MaxUlps)
            return false;
    return true;
}

template <class T>
void Run(const char* name, std::uint64_t samples, int rounds, const TRunControl& control)
{
    const std::vector<T> arguments = SampleArguments<T>(samples);
    const auto routines = AccuracyRoutines<T>();
    std::vector<double> mpfr, fast;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        double start = ProcessorSeconds();
        const auto a = CheckSamples<T>(routines, arguments, "bench", control, TRounding::Nearest, TReferenceWay::Mpfr);
        mpfr.push_back(ProcessorSeconds() - start);
        start = ProcessorSeconds();
        const auto b = CheckSamples<T>(routines, arguments, "bench", control, TRounding::Nearest, TReferenceWay::Fast);
        fast.push_back(ProcessorSeconds() - start);
        same = same && SameRows(a, b);
    }
    const double perArgument = 1e6 / static_cast<double>(arguments.size());
    std::printf("%s, %zu arguments, %zu routines, %d rounds (processor seconds, median):\n", name, arguments.size(),
                routines.size(), rounds);
    std::printf("  MPFR reference   %8.3f s  (%.3f us an argument)\n", Median(mpfr), Median(mpfr) * perArgument);
    std::printf("  fast reference   %8.3f s  (%.3f us an argument)\n", Median(fast), Median(fast) * perArgument);
    std::printf("  MPFR / fast      %8.2f    rows the same: %s\n", Median(mpfr) / Median(fast), same ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    std::uint64_t samples = 1000000;
    TRunControl control;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--samples=", 10) == 0)
            samples = std::strtoull(argv[i] + 10, nullptr, 10);
        else
            control.Threads = std::atoi(argv[i]);
    }
    const double start = ProcessorSeconds();
    TWideArcCos::Instance();
    std::printf("TWideArcCos's segments built once: %.3f processor seconds\n", ProcessorSeconds() - start);
    Run<double>("Double", samples, rounds, control);
    Run<long double>("Extended", samples, rounds, control);
    return 0;
}
