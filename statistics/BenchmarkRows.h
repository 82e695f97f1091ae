#pragma once
// The rows of the command-line benchmark: the registry's routines, each run
// in either mode on the benchmark run's seven arguments.
#include "variants/Routine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TBenchmarkMode { Throughput, Latency };

// "throughput", "latency".
const char* BenchmarkModeWord(TBenchmarkMode mode);

struct TRepetition {
    std::uint64_t Calls = 0;
    double RealNsPerCall = 0;
    // Processor time of this thread per call.
    double CpuNsPerCall = 0;
    // Times the kernel took the processor from the thread while it ran
    // (getrusage's involuntary context switches).
    std::uint64_t InvoluntarySwitches = 0;
};

struct TBenchmarkRow {
    std::string Routine;
    TPrecision Precision;
    // Sets the seven inputs and the result start values.
    std::function<void()> Prepare;
    // Makes `passes` passes of seven calls: the loop alone, the part timed.
    std::function<void(TBenchmarkMode mode, std::uint32_t passes)> Loop;
    // Set for a routine from outside, which is measured in a worker process:
    // one repetition timed there by the same loop, in place of Prepare and
    // Loop here. It raises platform::ERoutineFailure when the worker fails.
    std::function<TRepetition(TBenchmarkMode mode, std::uint32_t passes)> Measure;
    // A vector function's lanes: its throughput repetitions count elements
    // (Calls lanes times the calls, the times per element), its latency
    // ones calls, each call's lanes waiting for the previous call's result.
    int Lanes = 1;
};

// The platform routine, called directly, as the platform run calls it.
template <class T>
TBenchmarkRow PlatformRow();
// An x87 routine called through a pointer, as the variant run calls it.
template <class T>
TBenchmarkRow VariantRow(const std::string& name, TArcCosFunction<T> routine);
// A function of the C form, called through a pointer.
template <class T>
TBenchmarkRow LibraryRow(const std::string& name, TLibraryFunction<T> routine);
// Through the routine's state, which every copy of the row shares.
template <class T>
TBenchmarkRow StatefulRow(const std::string& name, std::shared_ptr<const TStatefulCall<T>> routine);

// The row that measures the routine the way its kind is run.
TBenchmarkRow RoutineRow(const TRoutine& routine);

// Single, Double, Extended; in each the routines of the program's registry
// in its order (the four variants, the C library's acosf, acos or acosl,
// then those added from outside), as far as `keep` takes them by name.
// Each row made by rowOf, or by RoutineRow when it is empty.
std::vector<TBenchmarkRow> BenchmarkRows(const std::function<bool(const std::string&)>& keep = {},
                                         const std::function<TBenchmarkRow(const TRoutine&)>& rowOf = {});
