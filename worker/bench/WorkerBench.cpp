// What measuring a routine from outside in a worker costs beside measuring
// the same code in this process, as the program did before it had workers:
// the exhaustive Single check of each routine alone (wall and processor
// time, the worker's own included), and the --benchmark time per call in
// both modes. The two sides are taken in turn, the order flipped every
// round; the figures of both are held to be the same.
// Usage: worker_bench [--rounds=N] [--count=N] [--threads=N] (--sequence=FILE | --function=LIB:SYM:single)...
// --count checks the first N floats only (+0 upwards), for a quick look;
// --threads=1 shows what a call costs with no other thread beside it.
#include "accuracy/AccuracyRun.h"
#include "outside/OutsideRoutines.h"
#include "platform/FloatingPoint.h"
#include "statistics/BenchmarkMeasurement.h"
#include "worker/OutsideMeasurements.h"
#include "worker/WorkerChild.h"
#include "worker/WorkerRoutine.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// This process's processor time and that of its children that ended.
double ProcessorSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    }
    return total;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool SameFigures(const accuracy::TAccuracyRow& a, const accuracy::TAccuracyRow& b)
{
    return a.Error.empty() && b.Error.empty() && a.Arguments == b.Arguments && a.MaxStoredUlps == b.MaxStoredUlps &&
           a.MaxStoredArgument == b.MaxStoredArgument && a.NotCorrectlyRounded == b.NotCorrectlyRounded &&
           a.MaxUnroundedUlps == b.MaxUnroundedUlps && a.MaxUnroundedArgument == b.MaxUnroundedArgument &&
           a.Profile.MaxUlps == b.Profile.MaxUlps;
}

// The exhaustive check of one routine: here, or in its worker.
int Threads = 0;  // every processor

accuracy::TAccuracyRow Check(const TRoutine& routine, bool inWorker, accuracy::TSingleRange range)
{
    const TRoutineRegistry registry({routine});
    accuracy::TAccuracyOptions options;
    options.Precisions = TPrecisionSet::Only(TPrecision::Single);
    options.SingleRange = range;
    options.Threads = Threads;
    options.Routines = &registry;
    if (inWorker)
        options.CheckOutside = worker::CheckOutside;
    return accuracy::RunAccuracy(options, {}).at(0);
}

void CompareChecks(const TRoutine& routine, int rounds, accuracy::TSingleRange range)
{
    const TRoutine here = worker::LoadedHere(routine);
    std::vector<double> wall[2], processor[2], wallRatios, processorRatios;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        accuracy::TAccuracyRow rows[2];
        for (int turn = 0; turn < 2; ++turn) {
            const int side = round % 2 == 0 ? turn : 1 - turn;  // 0 here, 1 in the worker
            const auto from = Clock::now();
            const double fromProcessor = ProcessorSeconds();
            rows[side] = Check(side == 0 ? here : routine, side == 1, range);
            wall[side].push_back(std::chrono::duration<double>(Clock::now() - from).count());
            processor[side].push_back(ProcessorSeconds() - fromProcessor);
        }
        same = same && SameFigures(rows[0], rows[1]);
        wallRatios.push_back(wall[1].back() / wall[0].back());
        processorRatios.push_back(processor[1].back() / processor[0].back());
    }
    std::printf("%-16s %10.2f %10.2f %7.3f   %10.1f %10.1f %7.3f   %s\n", routine.Name.c_str(), Median(wall[0]),
                Median(wall[1]), Median(wallRatios), Median(processor[0]), Median(processor[1]),
                Median(processorRatios), same ? "same figures" : "FIGURES DIFFER");
}

void CompareBenchmark(const TRoutine& routine, int repetitions)
{
    const std::vector<TBenchmarkRow> rows = {RoutineRow(worker::LoadedHere(routine)), worker::MeasuredRow(routine)};
    // The round robin takes the two rows' repetitions in turn.
    const std::vector<TItemResult> results =
        MeasureRoundRobin(rows, MeasurementItems(rows.size(), true, true), repetitions, 0.05, {});
    for (const TBenchmarkMode mode : {TBenchmarkMode::Throughput, TBenchmarkMode::Latency}) {
        std::vector<double> ns[2];
        for (const TItemResult& result : results)
            if (result.Item.Mode == mode)
                for (const TRepetition& r : result.Repetitions)
                    ns[result.Item.Row].push_back(r.RealNsPerCall);
        std::printf("%-16s %-10s %10.3f %10.3f %7.3f\n", routine.Name.c_str(), BenchmarkModeWord(mode), Median(ns[0]),
                    Median(ns[1]), Median(ns[1]) / Median(ns[0]));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    if (const std::optional<int> status = worker::RunInternalMode(argc, argv))
        return *status;
    int rounds = 3;
    accuracy::TSingleRange range;
    std::vector<TRoutine> routines;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument.rfind("--rounds=", 0) == 0) {
                rounds = std::stoi(argument.substr(9));
            } else if (argument.rfind("--count=", 0) == 0) {
                range.Count = std::min<std::uint64_t>(std::stoull(argument.substr(8)), accuracy::SingleArgumentCount);
            } else if (argument.rfind("--threads=", 0) == 0) {
                Threads = std::stoi(argument.substr(10));
                if (Threads < 1)
                    throw std::invalid_argument("no thread");
            } else if (argument.rfind("--sequence=", 0) == 0) {
                for (const TRoutine& routine : outside::LoadSequence(argument.substr(11)))
                    if (routine.Precision() == TPrecision::Single)
                        routines.push_back(routine);
            } else if (argument.rfind("--function=", 0) == 0) {
                routines.push_back(outside::LoadLibraryFunction(argument.substr(11)));
            } else {
                throw std::invalid_argument("unknown argument " + argument);
            }
        }
        if (rounds < 1 || routines.empty())
            throw std::invalid_argument("no routine, or no round");
        for (const TRoutine& routine : routines)
            if (routine.Precision() != TPrecision::Single)
                throw std::invalid_argument(routine.Name + " is not a Single routine");
    } catch (const std::exception& e) {
        std::fprintf(stderr,
                     "worker_bench: %s\nusage: %s [--rounds=N] [--count=N] [--threads=N] (--sequence=FILE | "
                     "--function=LIB:SYM:single)...\n",
                     e.what(), argv[0]);
        return 2;
    }
    std::printf("The exhaustive Single check (%llu floats), here against in a worker, median of %d rounds%s:\n",
                static_cast<unsigned long long>(range.Count), rounds, Threads == 1 ? ", one thread" : "");
    std::printf("%-16s %10s %10s %7s   %10s %10s %7s\n", "routine", "here s", "worker s", "ratio", "here cpu s",
                "worker cpu", "ratio");
    for (const TRoutine& routine : routines)
        CompareChecks(routine, rounds, range);
    std::printf("\n--benchmark's time per call, ns, here against in a worker, median of %d repetitions each:\n",
                5 * rounds);
    std::printf("%-16s %-10s %10s %10s %7s\n", "routine", "mode", "here", "worker", "ratio");
    for (const TRoutine& routine : routines)
        CompareBenchmark(routine, 5 * rounds);
    return 0;
}
