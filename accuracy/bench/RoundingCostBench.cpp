// What the exhaustive Single check costs in every rounding mode beside one
// mode: each round times the check to nearest, the check in all four modes
// one after the other (as --accuracy --rounding all runs them) and the
// check rounding down alone, in turn, the order reversed every round; it
// prints the medians of the wall time and of the processor time (which a
// busy machine disturbs less) and their ratios to nearest (the goal: all
// four modes at most 4.2 times one).
// Usage: rounding_cost_bench [--rounds=N] [THREADS [FIRST COUNT]]
// With no arguments every float in [-1, 1] on every usable processor.
#include "BenchFigures.h"

#include "accuracy/AccuracyRoutines.h"
#include "accuracy/FixedArcCos.h"
#include "accuracy/ParallelChunks.h"
#include "accuracy/Rounding.h"
#include "accuracy/SingleCheck.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace accuracy;
using Clock = std::chrono::steady_clock;

struct TSide {
    std::string Name;
    std::vector<TRounding> Modes;
    std::vector<double> Wall, Processor;
};

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 1;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            positional.push_back(argv[i]);
    }
    TRunControl control;
    TSingleRange range;
    if (!positional.empty())
        control.Threads = std::atoi(positional[0]);
    if (positional.size() >= 3) {
        range.First = std::strtoull(positional[1], nullptr, 10);
        range.Count = std::strtoull(positional[2], nullptr, 10);
    }
    const int threads = control.Threads > 0 ? control.Threads : UsableProcessorCount();
    (void)TFixedArcCos::Instance();
    const std::vector<TAccuracyRoutine<float>> routines = AccuracyRoutines<float>();

    std::vector<TSide> sides = {
        {"nearest", {TRounding::Nearest}, {}, {}},
        {"all four modes", {TRounding::Nearest, TRounding::Down, TRounding::Up, TRounding::Zero}, {}, {}},
        {"down", {TRounding::Down}, {}, {}}};
    std::printf("rounding cost: %llu floats from index %llu, %d routines, %d threads, %d rounds\n",
                static_cast<unsigned long long>(range.Count), static_cast<unsigned long long>(range.First),
                static_cast<int>(routines.size()), threads, rounds);
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::size_t> order(sides.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = round % 2 == 0 ? i : order.size() - 1 - i;
        for (const std::size_t s : order) {
            TSide& side = sides[s];
            const Clock::time_point start = Clock::now();
            const double cpu = ProcessorSeconds();
            for (const TRounding mode : side.Modes)
                (void)CheckSingle(routines, range, control, TSingleBookkeeping::Fast, TSingleProfile::Kept, mode);
            side.Processor.push_back(ProcessorSeconds() - cpu);
            side.Wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::printf("  round %d done\n", round + 1);
        std::fflush(stdout);
    }
    const double wall = Median(sides[0].Wall), processor = Median(sides[0].Processor);
    for (const TSide& side : sides)
        std::printf("  %-16s wall median %8.2f s (%.2fx nearest), processor median %9.2f s (%.2fx nearest)\n",
                    side.Name.c_str(), Median(side.Wall), Median(side.Wall) / wall, Median(side.Processor),
                    Median(side.Processor) / processor);
    const double ratio = Median(sides[1].Wall) / wall;
    std::printf("  all four modes cost %.2f times one (wall; goal: at most 4.2)\n", ratio);
    return 0;
}
