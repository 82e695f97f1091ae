// The wall time of the exhaustive Single check of the four Single routines
// and acosf, with the figures it finds.
// Usage: single_accuracy_bench [THREADS [FIRST COUNT]]
// With no arguments every float in [-1, 1] on every usable processor.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/FixedArcCos.h"
#include "accuracy/SingleCheck.h"
#include "platform/FloatingPoint.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    accuracy::TRunControl control;
    accuracy::TSingleRange range;
    try {
        if (argc > 1)
            control.Threads = std::stoi(argv[1]);
        if (argc > 3) {
            range.First = std::stoull(argv[2]);
            range.Count = std::stoull(argv[3]);
        }
    } catch (const std::exception&) {
        std::fprintf(stderr, "usage: %s [THREADS [FIRST COUNT]]\n", argv[0]);
        return 2;
    }
    if (range.First > accuracy::SingleArgumentCount ||
        range.Count > accuracy::SingleArgumentCount - range.First) {
        std::fprintf(stderr, "%s: the range lies beyond the %llu arguments\n", argv[0],
                     static_cast<unsigned long long>(accuracy::SingleArgumentCount));
        return 2;
    }
    const int threads = control.Threads > 0 ? control.Threads : accuracy::UsableProcessorCount();

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    (void)accuracy::TFixedArcCos::Instance();
    const auto built = Clock::now();
    const auto rows = accuracy::CheckSingle(accuracy::AccuracyRoutines<float>(), range, control);
    const auto end = Clock::now();
    const double setup = std::chrono::duration<double>(built - start).count();
    const double check = std::chrono::duration<double>(end - built).count();

    std::printf("Exhaustive Single check: %llu %s from index %llu, %zu %s, %d %s\n",
                static_cast<unsigned long long>(range.Count), range.Count == 1 ? "argument" : "arguments",
                static_cast<unsigned long long>(range.First), rows.size(), rows.size() == 1 ? "routine" : "routines",
                threads, threads == 1 ? "thread" : "threads");
    std::printf("  reference tables %.2f s, check %.2f s, wall time %.2f s (%.1f ns an argument and routine a thread)\n",
                setup, check, setup + check,
                check * 1e9 * threads / (static_cast<double>(range.Count) * rows.size()));
    for (const auto& row : rows)
        // The errors as long doubles: a double keeps 16 digits, too few for
        // the fourth decimal of an error of 10^12 ulps.
        std::printf("  %-20s max %.4Lf ulp at %a, %llu not correctly rounded, unrounded %.4Lf ulp, "
                    "%llu by MPFR\n",
                    row.Routine.c_str(), static_cast<long double>(row.MaxStoredUlps),
                    static_cast<double>(row.MaxStoredArgument),
                    static_cast<unsigned long long>(row.NotCorrectlyRounded),
                    static_cast<long double>(row.MaxUnroundedUlps),
                    static_cast<unsigned long long>(row.ExactEvaluations));
    return 0;
}
