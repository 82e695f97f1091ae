// --max-ulp's rows: those above the bound, with every digit the check knows.
#include "accuracy/AccuracyGate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace accuracy;

TAccuracyRow Row(const std::string& routine, long double ulps)
{
    TAccuracyRow row;
    row.Routine = routine;
    row.Precision = TPrecision::Double;
    row.Arguments = 1;
    row.MaxStoredUlps = ulps;
    return row;
}

TEST(AccuracyGate, RowsAboveTheBoundAloneAndNoFailedOne)
{
    // A routine that returns 0 at this argument: 5387231541861751.00699...
    // ulps off, which the table shows as ...0070.
    TAccuracyRow exact = Row("Zero", 5387231541861751.0068L);
    exact.MaxStoredArgument = -0x1.76e90a81125e4p-1L;
    exact.MaxStoredResult = 0;
    TAccuracyRow failed = Row("Broken", 0);
    failed.Error = "Broken (Double) failed";
    const std::vector<TAccuracyRow> rows = {
        Row("AtTheBound", 0.5L), exact, Row("NoNumber", NAN), failed, Row("Below", 0.25L), Row("Infinite", INFINITY)};
    // An error that is no number exceeds any bound, and is written as the
    // table writes it.
    EXPECT_EQ(RowsAboveMaxUlp(rows, 0.5L),
              (std::vector<std::string>{"Zero Double (5387231541861751.0070)", "NoNumber Double (inf)",
                                        "Infinite Double (inf)"}));
    // A row made without its result has its long double, to four places.
    EXPECT_EQ(RowsAboveMaxUlp({Row("Hand", 0.50001L)}, 0.5L), std::vector<std::string>{"Hand Double (0.5000)"});
    EXPECT_TRUE(RowsAboveMaxUlp(rows, INFINITY).size() == 1);  // the NaN row alone
}

}  // namespace
