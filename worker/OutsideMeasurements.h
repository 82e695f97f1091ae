#pragma once
// The measurements of a routine from outside, each in a worker process of
// its own (WorkerProcess.h), in the shapes the measuring code takes them:
// the accuracy run's checker of such a routine, a benchmark row that times
// its repetitions there, and the window's validation and benchmark run,
// whose view hears what the worker's passes and run did as they do it.
// For a built-in or the C library's routine each does what the program does
// in its own process, so the callers need not tell the kinds apart.
#include "accuracy/AccuracyRun.h"
#include "benchmark/BenchmarkView.h"
#include "statistics/BenchmarkRows.h"
#include "validation/ValidationView.h"
#include "variants/Routine.h"

#include <cstdint>

namespace worker {

// accuracy::TOutsideChecker: the routine's row, checked in a worker with the
// same code and arguments as the routines checked here.
accuracy::TAccuracyRow CheckOutside(const TRoutine& routine, const accuracy::TOutsideCheck& check);

// The row of the routine: RoutineRow for the program's own; for a routine
// from outside one whose repetitions a worker times, started at the first.
TBenchmarkRow MeasuredRow(const TRoutine& routine);

// ValidatePrecision, the routine's three passes.
void MeasuredValidation(IValidationView& view, const TRoutine& routine);

// RunBenchmark, the routine's timed run.
void MeasuredBenchmarkRun(IBenchmarkView& view, const TRoutine& routine, std::uint32_t loopCount);

}  // namespace worker
