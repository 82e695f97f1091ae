#include "statistics/BenchmarkCsv.h"

#include "statistics/PlainNumbers.h"

void WriteBenchmarkCsv(std::ostream& out, const TBenchmarkReport& report)
{
    out << "routine,precision,mode,repetition_index,iterations,real_ns_per_call,cpu_ns_per_call,"
           "cycles_per_call\n";
    for (std::size_t i = 0; i < report.Results.size(); ++i) {
        const TItemResult& result = report.Results[i];
        const TBenchmarkRow& row = report.Rows[result.Item.Row];
        for (std::size_t k = 0; k < result.Repetitions.size(); ++k) {
            const TRepetition& r = result.Repetitions[k];
            out << row.Routine << ',' << PrecisionWord(row.Precision) << ',' << BenchmarkModeWord(result.Item.Mode)
                << ',' << k << ',' << r.Calls << ',' << CsvNumber(r.RealNsPerCall) << ',' << CsvNumber(r.CpuNsPerCall)
                << ',' << CsvNumber(CyclesPerCall(report, r.RealNsPerCall)) << '\n';
        }
    }
}
