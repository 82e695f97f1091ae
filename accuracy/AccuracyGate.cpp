#include "accuracy/AccuracyGate.h"

#include "accuracy/AccuracyText.h"

#include <cmath>

namespace accuracy {

std::vector<std::string> RowsAboveMaxUlp(const std::vector<TAccuracyRow>& rows, long double ulps)
{
    std::vector<std::string> above;
    for (const TAccuracyRow& row : rows)
        if (!row.Failed() && (std::isnan(row.MaxStoredUlps) || row.MaxStoredUlps > ulps))
            above.push_back(row.Routine + " " + PrecisionWord(row.Precision) + " (" + MaxUlpText(row, false) + ")");
    return above;
}

}  // namespace accuracy
