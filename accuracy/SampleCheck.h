#pragma once
// The sampled check of Double and Extended: every argument of
// SampleArguments measured against MPFR's arccos for each routine (with a
// first reference deciding most of it, see TReferenceWay), then the search
// of WorstCaseSearch.h for larger errors, each routine's figures and its
// counts by argument class.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyRow.h"
#include "accuracy/ArgumentRange.h"
#include "accuracy/ParallelChunks.h"
#include "accuracy/Rounding.h"

#include <string>
#include <vector>

namespace accuracy {

// Where the check takes its first reference from. Mpfr: MPFR's arccos for
// every argument (TExactArcCos::SetArgument), each error measured. Fast:
// ArcCosReference's enclosure (TExactArcCos::Enclose), and a result whose
// errors it proves below every figure the row keeps of them is only
// counted. The rows are the same either way, bit for bit; Automatic takes
// Fast from FastReferenceArguments arguments on, where the fixed cost of
// its first chunks (measured in full until the gates rise) is paid back.
// The enclosure's gates judge against the value rounded to nearest, so a
// check in a directed mode takes MPFR's way whatever is asked.
enum class TReferenceWay { Automatic, Mpfr, Fast };
constexpr std::size_t FastReferenceArguments = std::size_t(1) << 16;

// One row per routine, in the routines' order; the largest errors at the
// first argument (in the check's order: the arguments, the binade edges,
// then the local search's) where they occur. The arguments must be a set of
// SampleArguments, whose parts the counts by class follow
// (std::invalid_argument otherwise). The routines run in the rounding mode,
// their results kept as a caller in that mode stores them and judged
// against arccos rounded that way.
template <class T>
std::vector<TAccuracyRow> CheckSamples(const std::vector<TAccuracyRoutine<T>>& routines,
                                       const std::vector<T>& arguments, const std::string& method,
                                       const TRunControl& control, TRounding rounding = TRounding::Nearest,
                                       TReferenceWay way = TReferenceWay::Automatic);

// Every argument of the span of a range's arguments (indices in pattern
// order), without the binade edges and the search: the exhaustive check of
// a stretch of Double or Extended, its counts of the class Range, in the
// rounding mode as CheckSamples. The largest errors at the first argument
// in pattern order where they occur.
template <class T>
std::vector<TAccuracyRow> CheckRange(const std::vector<TAccuracyRoutine<T>>& routines, const TArgumentRange& range,
                                     TIndexSpan span, const std::string& method, const TRunControl& control,
                                     TRounding rounding = TRounding::Nearest,
                                     TReferenceWay way = TReferenceWay::Automatic);

}  // namespace accuracy
