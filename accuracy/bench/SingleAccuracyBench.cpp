// The wall time of the exhaustive Single check of the four Single routines
// and acosf, with the figures it finds; with --rounds, beside the routines'
// own cost: the same routines called alone on the same arguments, chunks and
// threads, each result stored as the check receives it. The two are timed in
// turn, the order flipped every round, and the medians and the median ratio
// printed, of the wall time and of the processor time (which a busy
// machine disturbs less): the bookkeeping's cost is the ratio less 1.
// With --without-profile a third side in each round: the check keeping no
// error profile, and the ratio of the check to it, what the profile costs.
// With --goals, the check's own cost where the routine is fast: for the C
// library's acosf alone, SLEEF's Sleef_acosf_u10 alone (loaded here with
// dlopen and called as a plain C-form routine, where libsleef.so.3 is
// installed) and the five default rows, the check against the same calls
// alone, interleaved in each round, with the goal of each ratio.
// Usage: single_accuracy_bench [--rounds=N] [--without-profile | --goals] [THREADS [FIRST COUNT]]
// With no arguments every float in [-1, 1] on every usable processor.
#include "BenchFigures.h"

#include "accuracy/AccuracyRoutines.h"
#include "accuracy/FixedArcCos.h"
#include "accuracy/ParallelChunks.h"
#include "accuracy/SingleCheck.h"
#include "accuracy/SingleChunk.h"
#include "platform/FloatingPoint.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The processor time of every thread of the process: on a machine shared
// with other work it counts what the work costs, not the waits for a turn.
// The routines alone: every argument of the range to each routine, in the
// check's order and chunks, the result stored where nothing reads it.
void RoutinesAlone(const std::vector<accuracy::TAccuracyRoutine<float>>& routines, accuracy::TSingleRange range,
                   const accuracy::TRunControl& control)
{
    using accuracy::single::ChunkSize;
    const std::uint64_t chunks = (range.Count + ChunkSize - 1) / ChunkSize;
    accuracy::RunChunks(chunks, control, [&](std::size_t chunk) {
        const std::uint64_t first = range.First + chunk * ChunkSize;
        const std::uint64_t end = std::min<std::uint64_t>(first + ChunkSize, range.First + range.Count);
        volatile long double sink = 0;
        for (std::uint64_t index = first; index < end; ++index) {
            const float x = accuracy::SingleArgument(index);
            for (const auto& routine : routines)
                sink = routine.Routine(x);
        }
        static_cast<void>(sink);
    });
}

void PrintSpread(const char* what, const std::vector<double>& values, const char* unit)
{
    std::printf("  %-30s median %7.3f%s  (%.3f .. %.3f)\n", what, Median(values), unit,
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

struct TRatios {
    std::vector<double> Check, Alone, CheckCpu, AloneCpu, Ratio, CpuRatio;
};

// The check and the routines alone in turn, the order flipped every round.
TRatios Interleaved(const std::vector<accuracy::TAccuracyRoutine<float>>& routines, accuracy::TSingleRange range,
                    const accuracy::TRunControl& control, int rounds)
{
    TRatios r;
    for (int round = 0; round < rounds; ++round) {
        double wall[2] = {}, processor[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const bool check = (turn == 0) == (round % 2 == 0);
            const auto from = Clock::now();
            const double fromProcessor = ProcessorSeconds();
            if (check)
                accuracy::CheckSingle(routines, range, control);
            else
                RoutinesAlone(routines, range, control);
            wall[check] = Seconds(from, Clock::now());
            processor[check] = ProcessorSeconds() - fromProcessor;
        }
        r.Check.push_back(wall[1]);
        r.Alone.push_back(wall[0]);
        r.CheckCpu.push_back(processor[1]);
        r.AloneCpu.push_back(processor[0]);
        r.Ratio.push_back(wall[1] / wall[0]);
        r.CpuRatio.push_back(processor[1] / processor[0]);
    }
    return r;
}

// The three sets of --goals, each beside its goal.
void PrintGoals(accuracy::TSingleRange range, const accuracy::TRunControl& control, int rounds, int threads)
{
    struct TSet {
        const char* Name;
        std::vector<accuracy::TAccuracyRoutine<float>> Routines;
        double Goal;
    };
    std::vector<TSet> sets;
    sets.push_back({"acosf (C library) alone",
                    accuracy::AccuracyRoutines<float>([](const std::string& name) { return name == "acosf"; }), 2.5});
    // The dlopen'd library stays loaded to the end of the process.
    TRoutine sleef;
    if (void* library = dlopen("libsleef.so.3", RTLD_NOW | RTLD_LOCAL)) {
        if (void* symbol = dlsym(library, "Sleef_acosf_u10")) {
            sleef.Name = "Sleef_acosf_u10";
            sleef.Kind = TRoutineKind::CLibrary;
            sleef.Callable = CCallable<float>(reinterpret_cast<TLibraryFunction<float>>(symbol));
            sets.push_back({"Sleef_acosf_u10 alone", {{sleef.Name, TRoutineCall<float>(sleef)}}, 1.6});
        }
    }
    if (sets.size() == 1)
        std::printf("  (libsleef.so.3 not found: Sleef_acosf_u10 left out)\n");
    sets.push_back({"the five default rows", accuracy::AccuracyRoutines<float>(), 1.10});
    std::printf(
        "The check's own cost: %llu arguments from index %llu, %d %s, %d rounds, "
        "the check and the routines alone in turn\n",
        static_cast<unsigned long long>(range.Count), static_cast<unsigned long long>(range.First), threads,
        threads == 1 ? "thread" : "threads", rounds);
    for (const TSet& set : sets) {
        const TRatios r = Interleaved(set.Routines, range, control, rounds);
        std::printf("%s (%zu %s):\n", set.Name, set.Routines.size(), set.Routines.size() == 1 ? "row" : "rows");
        PrintSpread("the check", r.Check, " s");
        PrintSpread("the routines alone", r.Alone, " s");
        PrintSpread("the check, processor time", r.CheckCpu, " s");
        PrintSpread("the routines, processor time", r.AloneCpu, " s");
        std::printf("  the check's own processor time: %.1f ns an argument and row\n",
                    (Median(r.CheckCpu) - Median(r.AloneCpu)) * 1e9 /
                        (static_cast<double>(range.Count) * static_cast<double>(set.Routines.size())));
        PrintSpread("check / routines alone", r.Ratio, "  ");
        PrintSpread("check / routines, processor", r.CpuRatio, "  ");
        std::printf("  the goal: at most %.2f times (wall, median %s)\n", set.Goal,
                    Median(r.Ratio) <= set.Goal ? "met" : "not met");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    accuracy::TRunControl control;
    accuracy::TSingleRange range;
    int rounds = 0;
    bool withoutProfile = false;
    bool goals = false;
    try {
        std::vector<std::string> positional;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument.rfind("--rounds=", 0) == 0) {
                std::size_t used = 0;
                rounds = std::stoi(argument.substr(9), &used);
                if (used != argument.size() - 9 || rounds < 1)
                    throw std::invalid_argument(argument);
            } else if (argument == "--without-profile") {
                withoutProfile = true;
            } else if (argument == "--goals") {
                goals = true;
            } else {
                positional.push_back(argument);
            }
        }
        if (positional.size() == 2 || positional.size() > 3 || (goals && withoutProfile))
            throw std::invalid_argument("arguments");
        if (!positional.empty())
            control.Threads = std::stoi(positional[0]);
        if (positional.size() == 3) {
            range.First = std::stoull(positional[1]);
            range.Count = std::stoull(positional[2]);
        }
    } catch (const std::exception&) {
        std::fprintf(stderr, "usage: %s [--rounds=N] [--without-profile | --goals] [THREADS [FIRST COUNT]]\n", argv[0]);
        return 2;
    }
    if (range.First > accuracy::SingleArgumentCount || range.Count > accuracy::SingleArgumentCount - range.First) {
        std::fprintf(stderr, "%s: the range lies beyond the %llu arguments\n", argv[0],
                     static_cast<unsigned long long>(accuracy::SingleArgumentCount));
        return 2;
    }
    const int threads = control.Threads > 0 ? control.Threads : accuracy::UsableProcessorCount();
    if (goals) {
        (void)accuracy::TFixedArcCos::Instance();
        PrintGoals(range, control, std::max(rounds, 1), threads);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("  peak resident memory %.1f MB (the goal: at most 40 MB)\n",
                    static_cast<double>(usage.ru_maxrss) / 1024);
        return 0;
    }
    const auto routines = accuracy::AccuracyRoutines<float>();

    const auto start = Clock::now();
    (void)accuracy::TFixedArcCos::Instance();
    const auto built = Clock::now();
    std::vector<accuracy::TAccuracyRow> rows;
    std::vector<double> checks, alone, ratios, checkCpu, aloneCpu, cpuRatios;
    std::vector<double> bare, bareCpu, profileRatios, profileCpuRatios;
    // The sides of a round: the routines alone, the check, the check without
    // its profile; every other round in the reverse order.
    enum TSide { Alone, Check, Bare };
    std::vector<TSide> sides = {Check};
    if (rounds > 0)
        sides.insert(sides.begin(), Alone);
    if (rounds > 0 && withoutProfile)
        sides.push_back(Bare);
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        double wall[3] = {}, processor[3] = {};
        for (std::size_t turn = 0; turn < sides.size(); ++turn) {
            const TSide side = sides[round % 2 == 0 ? turn : sides.size() - 1 - turn];
            const auto from = Clock::now();
            const double fromProcessor = ProcessorSeconds();
            if (side == Check)
                rows = accuracy::CheckSingle(routines, range, control);
            else if (side == Bare)
                accuracy::CheckSingle(routines, range, control, accuracy::TSingleBookkeeping::Fast,
                                      accuracy::TSingleProfile::Skipped);
            else
                RoutinesAlone(routines, range, control);
            wall[side] = Seconds(from, Clock::now());
            processor[side] = ProcessorSeconds() - fromProcessor;
        }
        checks.push_back(wall[Check]);
        if (rounds > 0) {
            alone.push_back(wall[Alone]);
            ratios.push_back(wall[Check] / wall[Alone]);
            checkCpu.push_back(processor[Check]);
            aloneCpu.push_back(processor[Alone]);
            cpuRatios.push_back(processor[Check] / processor[Alone]);
        }
        if (rounds > 0 && withoutProfile) {
            bare.push_back(wall[Bare]);
            bareCpu.push_back(processor[Bare]);
            profileRatios.push_back(wall[Check] / wall[Bare]);
            profileCpuRatios.push_back(processor[Check] / processor[Bare]);
        }
    }
    const double setup = Seconds(start, built);
    const double check = Median(checks);

    std::printf("Exhaustive Single check: %llu %s from index %llu, %zu %s, %d %s\n",
                static_cast<unsigned long long>(range.Count), range.Count == 1 ? "argument" : "arguments",
                static_cast<unsigned long long>(range.First), rows.size(), rows.size() == 1 ? "routine" : "routines",
                threads, threads == 1 ? "thread" : "threads");
    std::printf(
        "  reference tables %.2f s, check %.2f s, wall time %.2f s (%.1f ns an argument and routine a thread)\n", setup,
        check, setup + check, check * 1e9 * threads / (static_cast<double>(range.Count) * rows.size()));
    for (const auto& row : rows)
        // The errors as long doubles: a double keeps 16 digits, too few for
        // the fourth decimal of an error of 10^12 ulps.
        std::printf(
            "  %-20s max %.4Lf ulp at %a, %llu not correctly rounded, unrounded %.4Lf ulp, "
            "%llu by MPFR\n",
            row.Routine.c_str(), static_cast<long double>(row.MaxStoredUlps),
            static_cast<double>(row.MaxStoredArgument), static_cast<unsigned long long>(row.NotCorrectlyRounded),
            static_cast<long double>(row.MaxUnroundedUlps), static_cast<unsigned long long>(row.ExactEvaluations));
    if (rounds > 0) {
        std::printf(
            "  against the routines alone (the same calls, chunks and threads, nothing checked), "
            "%d rounds, each order in turn:\n",
            rounds);
        PrintSpread("the check", checks, " s");
        PrintSpread("the routines alone", alone, " s");
        PrintSpread("check / routines alone", ratios, "  ");
        PrintSpread("the check, processor time", checkCpu, " s");
        PrintSpread("the routines, processor time", aloneCpu, " s");
        PrintSpread("check / routines, processor", cpuRatios, "  ");
        std::printf("  the goal: the check within 1.25 times the routines alone\n");
        if (withoutProfile) {
            std::printf("  against the check keeping no error profile, in the same rounds:\n");
            PrintSpread("the check without profile", bare, " s");
            PrintSpread("its processor time", bareCpu, " s");
            PrintSpread("check / without profile", profileRatios, "  ");
            PrintSpread("the same, processor", profileCpuRatios, "  ");
            std::printf("  the goal: the profile within a few percent\n");
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak resident memory %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    return 0;
}
