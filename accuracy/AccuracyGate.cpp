#include "accuracy/AccuracyGate.h"

#include "accuracy/AccuracyText.h"

#include <cmath>

namespace accuracy {

std::vector<std::string> RowsAboveMaxUlp(const std::vector<TAccuracyRow>& rows, long double ulps)
{
    std::vector<std::string> above;
    for (const TAccuracyRow& row : rows) {
        if (row.Failed() || !(std::isnan(row.MaxStoredUlps) || row.MaxStoredUlps > ulps))
            continue;
        // Every digit the check knows: a row just above a bound of 0.5 shows
        // as 0.5000 to the table's four places.
        std::string figure = MaxUlpText(row, false, -1);
        if (figure.empty())
            figure = MaxUlpText(row, false);
        above.push_back(row.Routine + " " + PrecisionWord(row.Precision) + " (" + figure + ")");
    }
    return above;
}

}  // namespace accuracy
