#pragma once
// The timed benchmark run: seven fixed arguments, BenchmarkLoopCount passes
// of seven calls, timed by the local time of day. Each run shows the mean of
// its results and its run time in hundredths of a second, and appends one
// report line: variant name, tab, precision word, tab, run time.
//
// Every precision has a platform run, which calls the platform routine
// directly, and a variant run, which calls the routine it is handed through
// a pointer; a routine of the C form has a run of the same shape.
#include "benchmark/BenchmarkVariables.h"
#include "benchmark/BenchmarkView.h"
#include "variants/Routine.h"

#include <cstdint>
#include <string>

constexpr std::uint32_t BenchmarkLoopCount = 5000000;
// Elapsed seconds to the displayed run time: hundredths of a second.
constexpr std::uint32_t RuntimeScale = 100;

// The platform run of T. The loop count is there for tests; the program
// always runs BenchmarkLoopCount passes.
template <class T>
void BenchmarkPlatform(IBenchmarkView& view, std::uint32_t loopCount = BenchmarkLoopCount);
// The variant run of the routine, of precision T, under the routine's name.
template <class T>
void BenchmarkVariant(IBenchmarkView& view, const TRoutine& routine, std::uint32_t loopCount = BenchmarkLoopCount);

// The Run buttons' (and Benchmark All's) choice for the routine selected:
// the platform routine (item index 0 of its radio group) gets the platform
// run, any other the variant run, in the routine's own precision.
void RunBenchmark(IBenchmarkView& view, const TRoutine& routine, std::uint32_t loopCount = BenchmarkLoopCount);

// Seconds between two readings of the time of day (fractions of a day). The
// readings carry no date, so a second reading below the first means the run
// went past midnight, and one day is added.
double ElapsedSeconds(double t0, double t1);

// RuntimeScale x seconds as a whole number: 1.234 s gives "123".
std::string RuntimeText(double seconds);

// The mean of the seven results of T: result 1 plus results 2 to 7 in order
// at extended precision, divided by their count.
template <class T>
long double BenchmarkResultMean();

// variant name, tab, precision word, tab, run-time text.
std::string BenchmarkReportLine(const std::string& variantName, TPrecision precision, const std::string& runtimeText);
