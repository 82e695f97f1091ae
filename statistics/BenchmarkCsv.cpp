#include "statistics/BenchmarkCsv.h"

#include "statistics/PlainNumbers.h"

namespace {

// A field in double quotes, each quote in it doubled: a message may hold
// commas, quotes and line breaks.
std::string QuotedField(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

void WriteBenchmarkCsv(std::ostream& out, const TBenchmarkReport& report)
{
    const bool errors = AnyResultFailed(report);
    // With a vector function among the rows its lanes follow the mode: its
    // throughput's times are per element.
    const bool lanes = BenchmarkShowsLanes(report);
    out << "routine,precision,mode," << (lanes ? "lanes," : "")
        << "repetition_index,iterations,real_ns_per_call,cpu_ns_per_call,cycles_per_call" << (errors ? ",error" : "")
        << '\n';
    for (std::size_t i = 0; i < report.Results.size(); ++i) {
        const TItemResult& result = report.Results[i];
        const TBenchmarkRow& row = report.Rows[result.Item.Row];
        if (result.Failed()) {
            out << row.Routine << ',' << PrecisionWord(row.Precision) << ',' << BenchmarkModeWord(result.Item.Mode)
                << ',' << (lanes ? std::to_string(row.Lanes) + ',' : "") << ",,,,," << QuotedField(result.Error)
                << '\n';
            continue;
        }
        for (std::size_t k = 0; k < result.Repetitions.size(); ++k) {
            const TRepetition& r = result.Repetitions[k];
            out << row.Routine << ',' << PrecisionWord(row.Precision) << ',' << BenchmarkModeWord(result.Item.Mode)
                << ',' << (lanes ? std::to_string(row.Lanes) + ',' : "") << k << ',' << r.Calls << ','
                << CsvNumber(r.RealNsPerCall) << ',' << CsvNumber(r.CpuNsPerCall) << ','
                << CsvNumber(CyclesPerCall(report, r.RealNsPerCall)) << (errors ? "," : "") << '\n';
        }
    }
}
