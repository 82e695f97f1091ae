#pragma once
// The accuracy results as JSON: a context object and one object per row.
#include "accuracy/AccuracyContext.h"
#include "accuracy/AccuracyRow.h"

#include <string>
#include <vector>

namespace accuracy {

// {"context": {...}, "rows": [{...}, ...]}, written by nlohmann's JSON:
// valid UTF-8 whatever the texts hold (a byte that is not UTF-8 becomes
// U+FFFD), a figure that is no finite number the string "inf", "-inf" or
// "nan" (null is an empty bin of a profile, or a figure a row has not). The
// largest errors are also given exactly, in "max_ulp_exact" and
// "unrounded_max_ulp_exact": decimal strings correctly rounded from MPFR's
// error at the argument to 20 significant digits (at least 4 decimals),
// where a double keeps 53 bits. Each argument is given as
// its bit pattern in a hex string and as its value in a decimal string with
// every digit (ExactDecimal): no JSON reader keeps a 64-bit significand in a
// number, and a number read back as a double would be a false value. The
// unrounded figures of a routine of the C form are null. Each row carries its
// error profile: the bins' edges and the largest error in each. A failed row
// carries "error", its message, after "form", and null for every figure.
std::string AccuracyJson(const TAccuracyContext& context, const std::vector<TAccuracyRow>& rows);

// A value exactly, in decimal: every binary fraction is a decimal one, and
// every digit of it is written, none beyond the last that is not 0
// ("0.9999999999999999742501984034692696923229959793388843536376953125",
// "0.5", "-0", "1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125e-45").
std::string ExactDecimal(long double x);

}  // namespace accuracy
