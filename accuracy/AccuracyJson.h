#pragma once
// The accuracy results as JSON: a context object and one object per row.
#include "accuracy/AccuracyRow.h"

#include <string>
#include <vector>

namespace accuracy {

struct TAccuracyContext {
    std::string ProgramVersion;
    std::string CpuDescription;
    std::string Date;  // ISO 8601, UTC
    int Threads = 0;
    double WallSeconds = 0;
};

// {"context": {...}, "rows": [{...}, ...]}, written by nlohmann's JSON:
// valid UTF-8 whatever the texts hold (a byte that is not UTF-8 becomes
// U+FFFD), a figure that is no finite number null. Each argument is given as
// its bit pattern in a hex string and as its value: a JSON number for Single
// and Double, which reads back as the same double; for Extended, whose 64-bit
// significand no JSON reader keeps in a number, a decimal string of 21
// significant digits, enough to tell it from its neighbours. The unrounded
// figures of a routine of the C form are null.
std::string AccuracyJson(const TAccuracyContext& context, const std::vector<TAccuracyRow>& rows);

// An Extended value as the JSON gives it: 21 significant digits, correctly
// rounded, trailing zeros kept ("0.999999999999999974250").
std::string ExtendedDecimal(long double x);

}  // namespace accuracy
