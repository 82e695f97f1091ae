/*
 * Writes a benchmark report as one JSON document in the layout of Google Benchmark: the context
 * object first, then a flat array of entries. Control starts in WriteBenchmarkJson, which fills a
 * TEntry for each repetition of a result, then reuses it for the four aggregates, and WriteEntry
 * turns it into text. Text goes straight to the stream with the commas placed by hand, so the
 * order of the writes is the structure of the document. The statistics are taken ready-made from
 * the report; nothing is computed from the samples here.
 */
#include "benchmark/BenchmarkJson.h"

#include "benchmark/PlainNumbers.h"
#include "platform/JsonText.h"

#include <cmath>
#include <cstdio>

namespace {

// Ends with a comma after the closing brace, so another member has to follow it in the enclosing
// object.
void WriteContext(std::ostream& out, const TBenchmarkContext& context)
{
    out << "  \"context\": {\n"
        << "    \"date\": " << platform::JsonString(context.Date) << ",\n"
        << "    \"host_name\": " << platform::JsonString(context.HostName) << ",\n"
        << "    \"executable\": " << platform::JsonString(context.Executable) << ",\n"
        << "    \"num_cpus\": " << context.NumCpus << ",\n"
        // A whole number, as Google Benchmark writes it.
        << "    \"mhz_per_cpu\": " << std::llround(context.MhzPerCpu) << ",\n"
        << "    \"caches\": [";
    for (std::size_t i = 0; i < context.Caches.size(); ++i) {
        const TCacheInfo& c = context.Caches[i];
        out << (i ? ",\n" : "\n") << "      {\n"
            << "        \"type\": " << platform::JsonString(c.Type) << ",\n"
            << "        \"level\": " << c.Level << ",\n"
            << "        \"size\": " << c.Size << ",\n"
            << "        \"num_sharing\": " << c.NumSharing << "\n"
            << "      }";
    }
    // An empty cache list closes on the same line as "[]"; otherwise the bracket goes on a line of
    // its own after the last object.
    out << (context.Caches.empty() ? "],\n" : "\n    ],\n") << "    \"load_avg\": [";
    for (std::size_t i = 0; i < context.LoadAvg.size(); ++i)
        out << (i ? "," : "") << JsonNumber(context.LoadAvg[i]);
    out << "],\n"
        << "    \"library_build_type\": " << platform::JsonString(context.LibraryBuildType) << "\n"
        << "  },\n";
}

// One object of the benchmarks array, a single repetition or an aggregate over several. Aggregate
// decides which fields are printed: RepetitionIndex for a repetition only, AggregateName for an
// aggregate only.
struct TEntry {
    std::string Name;
    std::string RunName;
    std::size_t Family = 0;
    int Repetitions = 0;
    bool Aggregate = false;
    int RepetitionIndex = 0;
    std::string AggregateName;
    // Calls made in a repetition, but the number of repetitions in an aggregate.
    std::uint64_t Iterations = 0;
    // Nanoseconds per call, except in the cv entry, where both times hold the plain ratio StdDev /
    // Mean: a spread of 2 % is 0.02.
    double RealTime = 0;
    double CpuTime = 0;
    double Cycles = 0;
};

// The separator is written before the entry, not after it, so the caller needn't know which entry
// is the last.
void WriteEntry(std::ostream& out, const TEntry& e, bool first)
{
    out << (first ? "\n" : ",\n") << "    {\n"
        << "      \"name\": " << platform::JsonString(e.Name) << ",\n"
        << "      \"family_index\": " << e.Family << ",\n"
        << "      \"per_family_instance_index\": 0,\n"
        << "      \"run_name\": " << platform::JsonString(e.RunName) << ",\n"
        << "      \"run_type\": " << (e.Aggregate ? "\"aggregate\"" : "\"iteration\"") << ",\n"
        << "      \"repetitions\": " << e.Repetitions << ",\n";
    if (!e.Aggregate)
        out << "      \"repetition_index\": " << e.RepetitionIndex << ",\n";
    out << "      \"threads\": 1,\n";
    if (e.Aggregate)
        out << "      \"aggregate_name\": " << platform::JsonString(e.AggregateName) << ",\n"
            << "      \"aggregate_unit\": " << (e.AggregateName == "cv" ? "\"percentage\"" : "\"time\"")
            << ",\n";
    out << "      \"iterations\": " << e.Iterations << ",\n"
        << "      \"real_time\": " << JsonNumber(e.RealTime) << ",\n"
        << "      \"cpu_time\": " << JsonNumber(e.CpuTime) << ",\n"
        << "      \"time_unit\": \"ns\",\n"
        << "      \"cycles_per_call\": " << JsonNumber(e.Cycles) << "\n"
        << "    }";
}

}  // namespace

void WriteBenchmarkJson(std::ostream& out, const TBenchmarkContext& context, const TBenchmarkReport& report)
{
    out << "{\n";
    WriteContext(out, context);
    out << "  \"benchmarks\": [";
    // Shared by all results, not reset for each: a result without repetitions writes nothing and
    // leaves it true, so no stray comma appears.
    bool first = true;
    for (std::size_t i = 0; i < report.Results.size(); ++i) {
        const TItemResult& result = report.Results[i];
        // A new entry for each result, so that Aggregate is false again after the aggregates of
        // the one before.
        TEntry e;
        e.RunName = BenchmarkName(report, i);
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
            WriteEntry(out, e, first);
            first = false;
        }
        // As Google Benchmark does: one repetition has no spread, so no
        // aggregates (a standard deviation and cv of 0 would be made up).
        if (result.Repetitions.size() < 2)
            continue;
        // RealNs and CpuNs run parallel to Results; index i must mean the same item in all three.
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
        // RunName, Family and Repetitions carry over from the repetitions. Only Name gets the
        // suffix, so a run "x" gives "x_mean", "x_median", "x_stddev" and "x_cv", all with
        // run_name "x".
        e.Aggregate = true;
        e.Iterations = result.Repetitions.size();
        for (const auto& a : aggregates) {
            e.Name = e.RunName + "_" + a.name;
            e.AggregateName = a.name;
            e.RealTime = a.real;
            e.CpuTime = a.cpu;
            // A count of cycles means something for the times, not for the cv.
            e.Cycles = e.AggregateName == "cv" ? a.real : CyclesPerCall(report, a.real);
            WriteEntry(out, e, first);
        }
    }
    out << "\n  ]\n}\n";
}
