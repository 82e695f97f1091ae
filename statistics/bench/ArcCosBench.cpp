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
// shows their median and spread. Within a round each is measured twice, in
// the order A B B A (run, Google Benchmark, Google Benchmark, run), and the
// next round flips it to B A A B, so that a steady drift within a round
// cancels and what is left does not favour either side.
//
// The same rounds hold Extended's latency: the latency loop of --benchmark
// beside an independent chain in assembly (IndependentChain.S), which links
// each call to the one before in another way.
//
// Routines from outside (--function=LIBRARY:SYMBOL:PRECISION, --sequence=FILE)
// are measured the same way after the twelve, so that the run's harness can be
// seen to cost no more for them.
//
// Usage: arccos_bench [--rounds=N] [--function=F]... [--sequence=FILE]...
//                     [Google Benchmark's own flags]
#include "benchmark/BenchmarkRun.h"
#include "outside/OutsideRoutines.h"
#include "platform/FloatingPoint.h"
#include "statistics/BenchmarkMeasurement.h"
#include "statistics/BenchmarkRows.h"
#include "variants/RoutineRegistry.h"
#include "worker/WorkerChild.h"
#include "worker/WorkerRoutine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>
#include <vector>

// The variables of Google Benchmark's loop below. They are visible outside
// this file, as the run's are, so the compiler has to keep every store: a
// variable it can prove unread would lose its stores, and the figure with
// them.
template <class T>
T GbInputs[BenchmarkInputCount];
template <class T>
T GbResults[BenchmarkInputCount];
alignas(16) long double ChainInputs[BenchmarkInputCount];
alignas(16) long double ChainResults[BenchmarkInputCount];

extern "C" void IndependentExtendedChain(long double (*routine)(long double), std::uint32_t passes,
                                         const long double* inputs, long double* results, std::uint64_t zero);

namespace {

// An even number, so that each of the two orders is taken as often.
constexpr int DefaultRounds = 4;
// Passes of one latency measurement: 7,000,000 calls, about 0.4 s.
constexpr std::uint32_t LatencyPasses = 1000000;

// The run shows nothing here.
class TQuietView : public IBenchmarkView {
public:
    void RunStarted() override {}
    void RunFinished(const std::string&, const std::string&, const std::string&) override {}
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
    // Extended alone: the latency loop and the independent chain, by round.
    long double (*extended)(long double) = nullptr;
    std::vector<double> latencyNs, chainNs, latencyRatios;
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
    if constexpr (std::is_same_v<T, long double>)
        r.extended = routine.X87<T>() ? routine.X87<T>() : routine.C<T>();
    if (const TArcCosFunction<T> x87 = routine.X87<T>())
        benchmark::RegisterBenchmark(r.key.c_str(), MeasureRoutine<T, TArcCosFunction<T>>, x87)
            ->Unit(benchmark::kNanosecond);
    else if (const TLibraryFunction<T> c = routine.C<T>())
        benchmark::RegisterBenchmark(r.key.c_str(), MeasureRoutine<T, TLibraryFunction<T>>, c)
            ->Unit(benchmark::kNanosecond);
    else {
        // Through its state, as the program's own stateful loop calls it.
        const auto call = [state = routine.Callable.template Of<T>()->State](T x) {
            return static_cast<T>((*state)(x));
        };
        benchmark::RegisterBenchmark(r.key.c_str(), MeasureRoutine<T, decltype(call)>, call)
            ->Unit(benchmark::kNanosecond);
    }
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

double MeasureLatencyLoop(const TRoutine& routine)
{
    return MeasureRepetition(RoutineRow(routine), TBenchmarkMode::Latency, LatencyPasses).RealNsPerCall;
}

double MeasureIndependentChain(long double (*routine)(long double))
{
    for (int k = 0; k < BenchmarkInputCount; ++k) {
        ChainInputs[k] = BenchmarkInputValues<long double>[k];
        ChainResults[k] = BenchmarkResultStart;
    }
    const std::uint16_t before = platform::Get8087CW();
    platform::Set8087CW(platform::DefaultFpuControlWord);
    const double start = NowNanoseconds();
    IndependentExtendedChain(routine, LatencyPasses, ChainInputs, ChainResults, 0);
    const double stop = NowNanoseconds();
    platform::Set8087CW(before);
    return (stop - start) / (static_cast<double>(LatencyPasses) * BenchmarkInputCount);
}

// Two measurements A and B in the order A B B A, or B A A B when flipped;
// each side's mean goes into its list.
template <class TA, class TB>
void MeasureAbba(bool flipped, TA a, TB b, std::vector<double>& as, std::vector<double>& bs)
{
    double a1, a2, b1, b2;
    if (!flipped) {
        a1 = a();
        b1 = b();
        b2 = b();
        a2 = a();
    } else {
        b1 = b();
        a1 = a();
        a2 = a();
        b2 = b();
    }
    as.push_back((a1 + a2) / 2);
    bs.push_back((b1 + b2) / 2);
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
                // Loaded here: this compares the harnesses on the same call.
                outside.push_back(worker::LoadedHere(outside::LoadLibraryFunction(argv[i] + 11)));
                continue;
            }
            if (std::strncmp(argv[i], "--sequence=", 11) == 0) {
                for (TRoutine& routine : outside::LoadSequence(argv[i] + 11))
                    outside.push_back(worker::LoadedHere(routine));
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

// A row per routine: the two sides' medians, the median ratio over the
// rounds, its min, max and spread; then all rounds of all rows together.
void PrintRatioTable(const std::vector<TBenchRoutine>& routines, const char* aTitle, const char* bTitle,
                     std::vector<double> TBenchRoutine::*aNs, std::vector<double> TBenchRoutine::*bNs,
                     std::vector<double> TBenchRoutine::*ratios)
{
    std::printf("%-18s %-9s %14s %14s %7s %7s %7s %8s\n", "routine", "precision", aTitle, bTitle, "ratio", "min", "max",
                "spread");
    std::vector<double> allRatios;
    for (const TBenchRoutine& r : routines) {
        const std::vector<double>& rowRatios = r.*ratios;
        if (rowRatios.empty()) {
            std::printf("%-18s %-9s %14.3f %14s %7s %7s %7s %8s\n", r.name.c_str(), r.precision.c_str(), Median(r.*aNs),
                        "-", "-", "-", "-", "-");
            continue;
        }
        const double median = Median(rowRatios);
        const auto [low, high] = std::minmax_element(rowRatios.begin(), rowRatios.end());
        allRatios.insert(allRatios.end(), rowRatios.begin(), rowRatios.end());
        std::printf("%-18s %-9s %14.3f %14.3f %7.3f %7.3f %7.3f %7.1f%%\n", r.name.c_str(), r.precision.c_str(),
                    Median(r.*aNs), Median(r.*bNs), median, *low, *high, (*high - *low) / median * 100);
    }
    if (!allRatios.empty()) {
        const auto [low, high] = std::minmax_element(allRatios.begin(), allRatios.end());
        std::printf("%-18s %-9s %14s %14s %7.3f %7.3f %7.3f %7.1f%%\n", "all routines", "", "", "", Median(allRatios),
                    *low, *high, (*high - *low) / Median(allRatios) * 100);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    if (const std::optional<int> status = worker::RunInternalMode(argc, argv))
        return *status;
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
        const bool flipped = round % 2 == 1;
        for (TBenchRoutine& r : routines) {
            std::fprintf(stderr, "round %d/%d: %-18s %-8s %s\n", round + 1, rounds, r.name.c_str(), r.precision.c_str(),
                         flipped ? "Google Benchmark, run, run, Google Benchmark"
                                 : "run, Google Benchmark, Google Benchmark, run");
            MeasureAbba(
                flipped, [&] { return MeasureRun(r.routine); }, [&] { return GbNsPerCall(reporter, r.key); }, r.runNs,
                r.gbNs);
            if (r.gbNs.back() > 0)
                r.ratios.push_back(r.runNs.back() / r.gbNs.back());
            if (r.extended) {
                MeasureAbba(
                    flipped, [&] { return MeasureLatencyLoop(r.routine); },
                    [&] { return MeasureIndependentChain(r.extended); }, r.latencyNs, r.chainNs);
                r.latencyRatios.push_back(r.latencyNs.back() / r.chainNs.back());
            }
        }
    }
    benchmark::Shutdown();

    std::printf(
        "Each round times a routine's run (%u passes of seven calls) and Google Benchmark's\n"
        "loop over the same routine twice each, in the order A B B A, flipped to B A A B\n"
        "in every other round; %d %s. ns/call and ratio are medians over the rounds\n"
        "(a round's figure is the mean of its two); min and max are the rounds' ratios,\n"
        "spread is max - min over the median.\n\n",
        BenchmarkLoopCount, rounds, rounds == 1 ? "round" : "rounds");
    PrintRatioTable(routines, "run ns/call", "GB ns/call", &TBenchRoutine::runNs, &TBenchRoutine::gbNs,
                    &TBenchRoutine::ratios);
    std::printf(
        "\nExtended latency, in the same rounds: the latency loop of --benchmark (%u passes)\n"
        "beside an independent chain in assembly over the same arguments, each call's\n"
        "argument linked to the result before it in another way (IndependentChain.S).\n\n",
        LatencyPasses);
    std::vector<TBenchRoutine> extended;
    for (const TBenchRoutine& r : routines)
        if (r.extended)
            extended.push_back(r);
    PrintRatioTable(extended, "loop ns/call", "chain ns/call", &TBenchRoutine::latencyNs, &TBenchRoutine::chainNs,
                    &TBenchRoutine::latencyRatios);
    return 0;
}
