// For each of the twelve routines: the time per call of the program's own
// benchmark run (the real run, BenchmarkLoopCount passes, timed here with a
// nanosecond clock beside the run's own millisecond clock), the time per
// call that Google Benchmark measures for the same routine on the same seven
// arguments, and their ratio. A ratio near 1 says the run's loop costs no
// more than the calls themselves.
#include "benchmark/BenchmarkRun.h"
#include "platform/FloatingPoint.h"
#include "variants/ArcCosSlots.h"
#include "variants/VariantTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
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

// The run shows nothing here; it only keeps the run-time text.
class TQuietView : public IBenchmarkView {
public:
    explicit TQuietView(int itemIndex) : itemIndex_(itemIndex) {}
    void SetRuntimeText(const std::string& text) override { runtimeText = text; }
    void SetRuntimeColor(platform::TColor) override {}
    void SetResultText(const std::string&) override {}
    void Repaint() override {}
    std::string SelectedVariantName(TPrecision) override { return ArcCosVariants[itemIndex_].Name; }
    void AppendReportLine(const std::string&) override {}

    std::string runtimeText;

private:
    int itemIndex_;
};

double NowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct TRow {
    std::string name;
    std::string precision;
    std::string runtimeText;
    double runNsPerCall = 0;
    double gbNsPerCall = 0;
};

constexpr double CallsPerRun = static_cast<double>(BenchmarkLoopCount) * BenchmarkInputCount;

template <class T>
TRow MeasureRun(int itemIndex)
{
    SelectArcCosVariant<T>(itemIndex);
    TQuietView view(itemIndex);
    const double start = NowNanoseconds();
    RunBenchmark<T>(view, itemIndex);
    const double stop = NowNanoseconds();
    return {ArcCosVariants[itemIndex].Name, PrecisionWord(TPrecisionOf<T>::value),
            view.runtimeText, (stop - start) / CallsPerRun, 0};
}

// Google Benchmark's own loop: the seven calls on the seven arguments, the
// results stored, as an independent measure of what the routine costs.
template <class T>
void MeasureRoutine(benchmark::State& state, TArcCosFunction<T> routine)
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

// Keeps the median real time per iteration of each benchmark and prints
// nothing; the table below is the output.
class TCollectingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                nsPerIteration[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> nsPerIteration;
};

std::string Key(const TRow& row)
{
    return row.name + "/" + row.precision;
}

template <class T>
void AddPrecision(std::vector<TRow>& rows)
{
    for (int i = 0; i < ArcCosVariantCount; ++i) {
        TRow row = MeasureRun<T>(i);
        std::fprintf(stderr, "run %-18s %-8s %s\n", row.name.c_str(), row.precision.c_str(),
                     row.runtimeText.c_str());
        benchmark::RegisterBenchmark(Key(row).c_str(), MeasureRoutine<T>, VariantRoutine<T>(i))
            ->Unit(benchmark::kNanosecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        rows.push_back(row);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    benchmark::Initialize(&argc, argv);

    std::vector<TRow> rows;
    AddPrecision<float>(rows);
    AddPrecision<double>(rows);
    AddPrecision<long double>(rows);
    SetArcCosSlotsToStartValues();

    TCollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("%-18s %-9s %9s %12s %12s %7s\n", "routine", "precision", "run time",
                "run ns/call", "GB ns/call", "ratio");
    for (TRow& row : rows) {
        const auto found = reporter.nsPerIteration.find(Key(row));
        if (found == reporter.nsPerIteration.end()) {
            std::printf("%-18s %-9s %9s %12.3f %12s %7s\n", row.name.c_str(),
                        row.precision.c_str(), row.runtimeText.c_str(), row.runNsPerCall, "-",
                        "-");
            continue;
        }
        row.gbNsPerCall = found->second / BenchmarkInputCount;
        std::printf("%-18s %-9s %9s %12.3f %12.3f %7.3f\n", row.name.c_str(),
                    row.precision.c_str(), row.runtimeText.c_str(), row.runNsPerCall,
                    row.gbNsPerCall, row.runNsPerCall / row.gbNsPerCall);
    }
    return 0;
}
