#pragma once
// The results in the JSON format of Google Benchmark, so that its tools
// (compare.py) read them as their own: a "context" object, then for every
// row and mode one "iteration" entry per repetition and the aggregates
// mean, median, stddev and cv. An iteration is one call; times are in ns.
// A failed row and mode is one entry with "error_occurred": true, its
// message in "error_message" and "error", and no times.
#include "statistics/BenchmarkContext.h"
#include "statistics/BenchmarkReport.h"

#include <ostream>
#include <string>

void WriteBenchmarkJson(std::ostream& out, const TBenchmarkContext& context, const TBenchmarkReport& report);
