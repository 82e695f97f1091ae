#pragma once
// The repetitions as comma-separated values, one row each, in the order of
// the report's rows and modes, then by repetition index.
#include "statistics/BenchmarkReport.h"

#include <ostream>

// routine,precision,mode,repetition_index,iterations,real_ns_per_call,cpu_ns_per_call,cycles_per_call
void WriteBenchmarkCsv(std::ostream& out, const TBenchmarkReport& report);
