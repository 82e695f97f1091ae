#pragma once
// The sampled check of Double and Extended: every argument of
// SampleArguments measured with MPFR against each routine, then the search
// of WorstCaseSearch.h for larger errors, each routine's figures and its
// counts by argument class.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyRow.h"
#include "accuracy/ParallelChunks.h"
#include "accuracy/Rounding.h"

#include <string>
#include <vector>

namespace accuracy {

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
                                       const TRunControl& control, TRounding rounding = TRounding::Nearest);

}  // namespace accuracy
