// For each of the twelve routines: the time per call of the program's own
// benchmark run (the real run, BenchmarkLoopCount passes, timed here with a
// nanosecond clock beside the run's own millisecond clock), the time per
// call that Google Benchmark measures for the same routine on the same seven
// arguments, and their ratio. A ratio near 1 says the run's loop costs no
// more than the calls themselves.
//
// The two measurements of a routine are taken next to each other, and the
// pair is repeated in rounds, so that a drift of the machine's speed (the
// clock moves by several per cent over a minute) meets both alike instead of
// the one taken later: each round gives a ratio of its own, and the table
// shows their median and spread. The order within a pair alternates from
// round to round, run first and then Google Benchmark first, so that a
// steady drift within a pair cancels too.
//
// Routines from outside (--function=LIBRARY:SYMBOL:PRECISION, --sequence=FILE)
// are measured the same way after the twelve, so that the run's harness can be
// seen to cost no more for them.
//
// Usage: arccos_bench [--rounds=N] [--function=F]... [--sequence=FILE]...
//                     [Google Benchmark's own flags]
#include "benchmark/BenchmarkRun.h"
#include "platform/FloatingPoint.h"
#include "outside/OutsideRoutines.h"
#include "variants/RoutineRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// The variables of Google Benchmark's loop below. They are visible outside
// this file, as the run's are, so the compiler has to keep every store: a
// variable it can prove unread would lose its stores, and the figure with
// them.
template <class T>
T GbInputs[BenchmarkInputCount];
template <class T>
T GbResults[BenchmarkInputCount];

namespace {

constexpr int DefaultRounds = 5;

// The run shows nothing here.
class TQuietView : public IBenchmarkView {
public:
    void SetRuntimeText(const std::string&) override {}
    void SetRuntimeColor(platform::TColor) override {}
    void SetResultText(const std::string&) override {}
    void Repaint() override {}
    void AppendReportLine(const std::string&) override {}
};

double NowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr double CallsPerRun = static_cast<double>(BenchmarkLoopCount) * BenchmarkInputCount;

// Google Benchmark's own loop: the seven calls on the seven arguments, the
// results stored, as an independent measure of what the routine costs.
template <class T, class TFunction>
void MeasureRoutine(benchmark::State& state, TFunction routine)
{
    T* in = GbInputs<T>;
    T* out = GbResults<T>;
    for (int k = 0; k < BenchmarkInputCount; ++k)
        in[k] = BenchmarkInputValues<T>[k];
    for (auto _ : state) {
        out[0] = routine(in[0]);
        out[1] = routine(in[1]);
        out[2] = routine(in[2]);
        out[3] = routine(in[3]);
        out[4] = routine(in[4]);
        out[5] = routine(in[5]);
        out[6] = routine(in[6]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BenchmarkInputCount);
}

// Keeps the real time per iteration of the last benchmark run and prints
// nothing; the table below is the output.
class TCollectingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nsPerIteration = run.GetAdjustedRealTime();
    }
    double nsPerIteration = 0;
};

// One routine of one precision: how to time its run, and its name for
// Google Benchmark.
struct TBenchRoutine {
    std::string name;
    std::string precision;
    std::string key;  // name/precision, the Google Benchmark name
    TRoutine routine;
    // By round.
    std::vector<double> runNs, gbNs, ratios;
};

double MeasureRun(const TRoutine& routine)
{
    TQuietView view;
    const double start = NowNanoseconds();
    RunBenchmark(view, routine);
    const double stop = NowNanoseconds();
    return (stop - start) / CallsPerRun;
}

template <class T>
void AddRoutine(std::vector<TBenchRoutine>& routines, const TRoutine& routine)
{
    TBenchRoutine r;
    r.name = routine.Name;
    r.precision = PrecisionWord(TPrecisionOf<T>::value);
    r.key = r.name + "/" + r.precision;
    r.routine = routine;
    if (const TArcCosFunction<T> x87 = routine.X87<T>())
        benchmark::RegisterBenchmark(r.key.c_str(), MeasureRoutine<T, TArcCosFunction<T>>, x87)
            ->Unit(benchmark::kNanosecond);
    else
        benchmark::RegisterBenchmark(r.key.c_str(), MeasureRoutine<T, TLibraryFunction<T>>, routine.C<T>())
            ->Unit(benchmark::kNanosecond);
    routines.push_back(std::move(r));
}

template <class T>
void AddPrecision(std::vector<TBenchRoutine>& routines)
{
    for (const TRoutine& routine : ArcCosRoutines().BuiltIns(TPrecisionOf<T>::value))
        AddRoutine<T>(routines, routine);
}

void AddOutside(std::vector<TBenchRoutine>& routines, const TRoutine& routine)
{
    ForPrecisionType(routine.Precision(), [&](auto zero) { AddRoutine<decltype(zero)>(routines, routine); });
}

double GbNsPerCall(TCollectingReporter& reporter, const std::string& key)
{
    reporter.nsPerIteration = 0;
    // The names hold letters, digits, "_" and "/" alone: nothing a regular
    // expression reads as more than itself.
    benchmark::RunSpecifiedBenchmarks(&reporter, "^" + key + "$");
    return reporter.nsPerIteration / BenchmarkInputCount;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --rounds=N or --rounds N, and the routines from outside; everything else is
// Google Benchmark's, which has taken its own flags out already.
bool ReadArguments(int argc, char** argv, int& rounds, std::vector<TRoutine>& outside)
{
    for (int i = 1; i < argc; ++i) {
        std::string value;
        try {
            if (std::strncmp(argv[i], "--function=", 11) == 0) {
                outside.push_back(outside::LoadLibraryFunction(argv[i] + 11));
                continue;
            }
            if (std::strncmp(argv[i], "--sequence=", 11) == 0) {
                for (TRoutine& routine : outside::LoadSequence(argv[i] + 11))
                    outside.push_back(std::move(routine));
                continue;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "arccos_bench: %s\n", e.what());
            return false;
        }
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            value = argv[i] + 9;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            value = argv[++i];
        else {
            std::fprintf(stderr, "arccos_bench: unknown argument %s\n", argv[i]);
            return false;
        }
        const char* end = value.data() + value.size();
        const auto result = std::from_chars(value.data(), end, rounds);
        if (value.empty() || result.ec != std::errc() || result.ptr != end || rounds < 1 || rounds > 100) {
            std::fprintf(stderr, "arccos_bench: --rounds takes a whole number from 1 to 100\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    if (outside::IsCheckChild(argc, argv))
        return outside::RunCheckChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    int rounds = DefaultRounds;
    std::vector<TRoutine> outside;
    if (!ReadArguments(argc, argv, rounds, outside))
        return 2;

    std::vector<TBenchRoutine> routines;
    AddPrecision<float>(routines);
    AddPrecision<double>(routines);
    AddPrecision<long double>(routines);
    for (const TRoutine& routine : outside)
        AddOutside(routines, routine);

    TCollectingReporter reporter;
    for (int round = 0; round < rounds; ++round) {
        const bool runFirst = round % 2 == 0;
        for (TBenchRoutine& r : routines) {
            std::fprintf(stderr, "round %d/%d: %-18s %-8s %s\n", round + 1, rounds, r.name.c_str(),
                         r.precision.c_str(), runFirst ? "run, then Google Benchmark" : "Google Benchmark, then run");
            double runNs = 0, gbNs = 0;
            if (runFirst) {
                runNs = MeasureRun(r.routine);
                gbNs = GbNsPerCall(reporter, r.key);
            } else {
                gbNs = GbNsPerCall(reporter, r.key);
                runNs = MeasureRun(r.routine);
            }
            r.runNs.push_back(runNs);
            r.gbNs.push_back(gbNs);
            if (gbNs > 0)
                r.ratios.push_back(runNs / gbNs);
        }
    }
    benchmark::Shutdown();

    std::printf(
        "Each round times a routine's run (%u passes of seven calls) and Google Benchmark's\n"
        "loop over the same routine next to each other, in alternating order; %d %s.\n"
        "ns/call and ratio are medians over the rounds; min and max are the rounds' ratios.\n\n",
        BenchmarkLoopCount, rounds, rounds == 1 ? "round" : "rounds");
    std::printf("%-18s %-9s %12s %12s %7s %7s %7s %8s\n", "routine", "precision", "run ns/call",
                "GB ns/call", "ratio", "min", "max", "spread");
    std::vector<double> allRatios;
    for (const TBenchRoutine& r : routines) {
        if (r.ratios.empty()) {
            std::printf("%-18s %-9s %12.3f %12s %7s %7s %7s %8s\n", r.name.c_str(), r.precision.c_str(),
                        Median(r.runNs), "-", "-", "-", "-", "-");
            continue;
        }
        const double median = Median(r.ratios);
        const auto [low, high] = std::minmax_element(r.ratios.begin(), r.ratios.end());
        allRatios.insert(allRatios.end(), r.ratios.begin(), r.ratios.end());
        std::printf("%-18s %-9s %12.3f %12.3f %7.3f %7.3f %7.3f %7.1f%%\n", r.name.c_str(), r.precision.c_str(),
                    Median(r.runNs), Median(r.gbNs), median, *low, *high, (*high - *low) / median * 100);
    }
    if (!allRatios.empty()) {
        const auto [low, high] = std::minmax_element(allRatios.begin(), allRatios.end());
        std::printf("%-18s %-9s %12s %12s %7.3f %7.3f %7.3f %7.1f%%\n", "all routines", "", "", "",
                    Median(allRatios), *low, *high, (*high - *low) / Median(allRatios) * 100);
    }
    return 0;
}
