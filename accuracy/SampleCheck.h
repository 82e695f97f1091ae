#pragma once
// The sampled check of Double and Extended: every argument of
// SampleArguments measured with MPFR against each routine.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyRow.h"
#include "accuracy/ParallelChunks.h"

#include <string>
#include <vector>

namespace accuracy {

// One row per routine, in the routines' order; the largest errors at the
// first argument (in the arguments' order) where they occur.
template <class T>
std::vector<TAccuracyRow> CheckSamples(const std::vector<TAccuracyRoutine<T>>& routines,
                                       const std::vector<T>& arguments, const std::string& method,
                                       const TRunControl& control);

}  // namespace accuracy
