#pragma once
// The repetitions as comma-separated values, one row each, in the order of
// the report's rows and modes, then by repetition index.
#include "statistics/BenchmarkReport.h"

#include <ostream>

// routine,precision,mode,repetition_index,iterations,real_ns_per_call,cpu_ns_per_call,cycles_per_call
//
// When a row failed in a mode, the header ends in one more column, error,
// empty on the repetitions' lines; the failed row and mode has one line,
// its figures empty and its message in that column, quoted as RFC 4180
// quotes ("" for a quote in it). With no failed row the file has no such
// column, as before rows could fail.
void WriteBenchmarkCsv(std::ostream& out, const TBenchmarkReport& report);
