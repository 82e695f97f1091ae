#pragma once
// The rows of the command-line benchmark: for each precision the twelve x87
// routines' four and the C library's inverse cosine, each run in either mode
// on the benchmark run's seven arguments.
#include "benchmark/LibraryRoutines.h"
#include "variants/Precision.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TBenchmarkMode { Throughput, Latency };

// "throughput", "latency".
const char* BenchmarkModeWord(TBenchmarkMode mode);

struct TBenchmarkRow {
    std::string Routine;
    TPrecision Precision;
    // Sets the seven inputs and the result start values and points the
    // slot the loops call through.
    std::function<void()> Prepare;
    // Makes `passes` passes of seven calls: the loop alone, the part timed.
    std::function<void(TBenchmarkMode mode, std::uint32_t passes)> Loop;
};

// The platform routine, called directly, as the platform run calls it.
template <class T>
TBenchmarkRow PlatformRow();
// A routine called through T's slot, as the variant run calls it.
template <class T>
TBenchmarkRow VariantRow(const std::string& name, TArcCosFunction<T> routine);
// A function of the C library, called through T's library slot.
template <class T>
TBenchmarkRow LibraryRow(const std::string& name, TLibraryFunction<T> routine);

// Single, Double, Extended; in each the four variants in table order, then
// acosf, acos or acosl: fifteen rows.
std::vector<TBenchmarkRow> BenchmarkRows();

// The slots as they are at start-up.
void ResetBenchmarkSlots();
