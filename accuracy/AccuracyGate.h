#pragma once
// --accuracy --max-ulp: the gate a CI fails on when a routine's largest
// error exceeds a bound.
#include "accuracy/AccuracyRow.h"

#include <string>
#include <vector>

namespace accuracy {

// The measured rows whose largest stored error exceeds `ulps` (one that is
// no number, NaN, exceeds any), each as "ROUTINE PRECISION (MAX ULP)" with
// the figure to 20 significant digits, as the JSON's max_ulp_exact has it;
// a failed row has no figure and is not among them (it fails the command
// of its own).
std::vector<std::string> RowsAboveMaxUlp(const std::vector<TAccuracyRow>& rows, long double ulps);

}  // namespace accuracy
