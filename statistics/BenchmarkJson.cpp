#include "statistics/BenchmarkJson.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// Keys in Google Benchmark's order, so the file reads like one of its own.
using TJson = nlohmann::ordered_json;

TJson Context(const TBenchmarkContext& context)
{
    TJson caches = TJson::array();
    for (const TCacheInfo& c : context.Caches)
        caches.push_back({{"type", c.Type}, {"level", c.Level}, {"size", c.Size}, {"num_sharing", c.NumSharing}});
    TJson load = TJson::array();
    for (const double value : context.LoadAvg)
        load.push_back(value);
    TJson out;
    out["date"] = context.Date;
    out["host_name"] = context.HostName;
    out["executable"] = context.Executable;
    out["num_cpus"] = context.NumCpus;
    // A whole number, as Google Benchmark writes it.
    out["mhz_per_cpu"] = std::isfinite(context.MhzPerCpu) ? TJson(std::llround(context.MhzPerCpu)) : TJson();
    if (!context.CoreClockMethod.empty()) {
        out["core_clock_mhz"] = context.CoreClockMhz;
        out["core_clock_method"] = context.CoreClockMethod;
    }
    out["caches"] = caches;
    out["load_avg"] = load;
    out["library_build_type"] = context.LibraryBuildType;
    return out;
}

struct TEntry {
    std::string Name;
    std::string RunName;
    std::size_t Family = 0;
    int Repetitions = 0;
    bool Aggregate = false;
    int RepetitionIndex = 0;
    std::string AggregateName;
    std::uint64_t Iterations = 0;
    double RealTime = 0;
    double CpuTime = 0;
    double Cycles = 0;
    // An iteration's: getrusage's count, and whether it lost the processor.
    std::uint64_t InvoluntarySwitches = 0;
    bool LostProcessor = false;
    // A vector function's lanes and the elements an iteration's time is
    // of: 1 per call in latency mode, each a lane's in throughput mode.
    int Lanes = 1;
    double ElementsPerTime = 1;
};

// A time that is no finite number (a run too short to time) is null.
TJson Entry(const TEntry& e)
{
    TJson out;
    out["name"] = e.Name;
    out["family_index"] = e.Family;
    out["per_family_instance_index"] = 0;
    out["run_name"] = e.RunName;
    out["run_type"] = e.Aggregate ? "aggregate" : "iteration";
    out["repetitions"] = e.Repetitions;
    if (!e.Aggregate)
        out["repetition_index"] = e.RepetitionIndex;
    out["threads"] = 1;
    if (e.Aggregate) {
        out["aggregate_name"] = e.AggregateName;
        out["aggregate_unit"] = e.AggregateName == "cv" ? "percentage" : "time";
    }
    out["iterations"] = e.Iterations;
    out["real_time"] = e.RealTime;
    out["cpu_time"] = e.CpuTime;
    out["time_unit"] = "ns";
    out["cycles_per_call"] = e.Cycles;
    // Google Benchmark's rate counter of items, per second of real time.
    if (e.Lanes > 1) {
        out["lanes"] = e.Lanes;
        if (!(e.Aggregate && e.AggregateName == "cv"))
            out["items_per_second"] = e.ElementsPerTime * 1e9 / e.RealTime;
    }
    if (!e.Aggregate) {
        out["involuntary_context_switches"] = e.InvoluntarySwitches;
        out["lost_processor"] = e.LostProcessor;
    }
    return out;
}

// A failed result: one entry as Google Benchmark writes a benchmark that
// ended in an error, so that its tools (compare.py) pass over it, and the
// message once more in "error" as the accuracy JSON has it; no times, as
// none were measured.
TJson FailedEntry(const std::string& name, std::size_t family, int repetitions, const std::string& message)
{
    TJson out;
    out["name"] = name;
    out["family_index"] = family;
    out["per_family_instance_index"] = 0;
    out["run_name"] = name;
    out["run_type"] = "iteration";
    out["repetitions"] = repetitions;
    out["repetition_index"] = 0;
    out["threads"] = 1;
    out["error_occurred"] = true;
    out["error_message"] = message;
    out["error"] = message;
    return out;
}

}  // namespace

void WriteBenchmarkJson(std::ostream& out, const TBenchmarkContext& context, const TBenchmarkReport& report)
{
    TJson benchmarks = TJson::array();
    for (std::size_t i = 0; i < report.Results.size(); ++i) {
        const TItemResult& result = report.Results[i];
        if (result.Failed()) {
            benchmarks.push_back(FailedEntry(BenchmarkName(report, i), i, report.Repetitions, result.Error));
            continue;
        }
        TEntry e;
        e.RunName = BenchmarkName(report, i);
        e.Lanes = report.Rows[result.Item.Row].Lanes;
        e.ElementsPerTime = result.Item.Mode == TBenchmarkMode::Latency ? e.Lanes : 1;
        e.Family = i;
        e.Repetitions = static_cast<int>(result.Repetitions.size());
        for (std::size_t k = 0; k < result.Repetitions.size(); ++k) {
            const TRepetition& r = result.Repetitions[k];
            e.Name = e.RunName;
            e.RepetitionIndex = static_cast<int>(k);
            e.Iterations = r.Calls;
            e.RealTime = r.RealNsPerCall;
            e.CpuTime = r.CpuNsPerCall;
            e.Cycles = CyclesPerCall(report, r.RealNsPerCall);
            e.InvoluntarySwitches = r.InvoluntarySwitches;
            e.LostProcessor = LostProcessor(r);
            benchmarks.push_back(Entry(e));
        }
        // As Google Benchmark does: one repetition has no spread, so no
        // aggregates (a standard deviation and cv of 0 would be made up).
        if (result.Repetitions.size() < 2)
            continue;
        const TSampleStatistics& real = report.RealNs[i];
        const TSampleStatistics& cpu = report.CpuNs[i];
        const struct {
            const char* name;
            double real, cpu;
        } aggregates[] = {
            {"mean", real.Mean, cpu.Mean},
            {"median", real.Median, cpu.Median},
            {"stddev", real.StdDev, cpu.StdDev},
            {"cv", real.Cv, cpu.Cv},
        };
        e.Aggregate = true;
        e.Iterations = result.Repetitions.size();
        for (const auto& a : aggregates) {
            e.Name = e.RunName + "_" + a.name;
            e.AggregateName = a.name;
            e.RealTime = a.real;
            e.CpuTime = a.cpu;
            // A count of cycles means something for the times, not for the cv.
            e.Cycles = e.AggregateName == "cv" ? a.real : CyclesPerCall(report, a.real);
            benchmarks.push_back(Entry(e));
        }
    }
    const TJson document = {{"context", Context(context)}, {"benchmarks", benchmarks}};
    // A text that is not UTF-8 (a host or a path of other bytes) has its
    // stray bytes replaced by U+FFFD: the file stays JSON that every reader
    // takes, and a non-finite number is written as null.
    out << document.dump(2, ' ', false, TJson::error_handler_t::replace) << "\n";
}
