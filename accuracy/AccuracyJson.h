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

// {"context": {...}, "rows": [{...}, ...]}. Numbers are JSON numbers (an
// infinite error, from a result that is no number, is null); each argument
// is given as its bit pattern in a hex string and as a number.
std::string AccuracyJson(const TAccuracyContext& context, const std::vector<TAccuracyRow>& rows);

}  // namespace accuracy
