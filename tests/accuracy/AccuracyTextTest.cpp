// The accuracy table's texts: arguments in hex and decimal for each
// precision, errors to four decimals, the rate, the dash of a figure a
// row has not, the Extended decimals of the JSON.
#include "accuracy/AccuracyJson.h"
#include "accuracy/AccuracyText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace accuracy;

TEST(AccuracyText, ArgumentsAndErrors)
{
    const struct {
        TPrecision Precision;
        long double X;
        const char* Hex;
        const char* Decimal;
    } cases[] = {
        {TPrecision::Single, 1.0L, "0x3F800000", "1"},
        {TPrecision::Single, -0.0L, "0x80000000", "-0"},
        {TPrecision::Single, 0x1.04c444p-12L, "0x39826222", "0.000248686469"},
        {TPrecision::Double, 1 - 0x1p-33L, "0x3FEFFFFFFFF00000", "0.99999999988358468"},
        {TPrecision::Double, -0.5L, "0xBFE0000000000000", "-0.5"},
        {TPrecision::Extended, 1.0L, "0x3FFF8000000000000000", "1"},
        {TPrecision::Extended, 1 - 0x1p-64L, "0x3FFEFFFFFFFFFFFFFFFF", "0.999999999999999999946"},
        {TPrecision::Extended, -0x1p-16445L, "0x80000000000000000001", "-3.64519953188247460253e-4951"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hex);
        EXPECT_EQ(ArgumentHex(c.Precision, c.X), c.Hex);
        EXPECT_EQ(ArgumentDecimal(c.Precision, c.X), c.Decimal);
    }
    EXPECT_EQ(UlpText(0.5L), "0.5000");
    EXPECT_EQ(UlpText(0.49995L), "0.5000");  // 0.49995 lies a bit above, in binary
    EXPECT_EQ(UlpText(262047.91494L), "262047.9149");
    EXPECT_EQ(UlpText(INFINITY), "inf");
}

// The rate among the random arguments (every float for Single), in
// ten-thousandths of a percent: count 10^6 / n rounded to nearest, ties to
// even, worked out by hand from the fractions.
TEST(AccuracyText, RateIsTheRandomArgumentsShareCorrectlyRounded)
{
    const struct {
        TArgumentClass Class;
        std::uint64_t Arguments, Wrong;
        const char* Text;
    } cases[] = {
        {TArgumentClass::Random, 100000, 23, "0.0230 %"},           // 230 exactly
        {TArgumentClass::Floats, 2130706434, 5422146, "0.2545 %"},  // 2544.76...
        {TArgumentClass::Random, 2000000, 1, "0.0000 %"},           // 0.5: to even
        {TArgumentClass::Random, 2000000, 3, "0.0002 %"},           // 1.5: to even
        {TArgumentClass::Random, 3, 2, "66.6667 %"},                // 666666.67
        {TArgumentClass::Random, 7, 7, "100.0000 %"},
        {TArgumentClass::Random, 0, 0, "\u2013"},          // no random arguments
        {TArgumentClass::HardRegion, 1000, 10, "\u2013"},  // hard points are no rate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TAccuracyRow row;
        row.Classes = {{TArgumentClass::Sweep, 50, 50}, {c.Class, c.Arguments, c.Wrong}};
        EXPECT_EQ(MisroundedRateText(row), c.Text);
    }
}

TEST(AccuracyText, TableHasAHeaderAndARowEach)
{
    TAccuracyRow row;
    row.Routine = "ArcCos_QV_IA32_1";
    row.Precision = TPrecision::Double;
    row.Arguments = 143348;
    row.MaxStoredUlps = 0.5004L;
    row.MaxStoredArgument = -0.5L;
    row.NotCorrectlyRounded = 25;
    row.Classes = {{TArgumentClass::HardRegion, 43348, 12}, {TArgumentClass::Random, 100000, 13}};
    row.MaxUnroundedUlps = 1.2394L;
    // The C form's row has no unrounded figure: a dash, one character wide.
    TAccuracyRow library = row;
    library.Routine = "acos (C library)";
    library.Unrounded = false;
    const std::string text = AccuracyTableText({row, library});
    const std::string expected =
        "Routine           Precision  Arguments  Max ulp  at (hex)            at (decimal)  Not correctly rounded      "
        "Rate  Unrounded max ulp\n"
        "ArcCos_QV_IA32_1  Double        143348   0.5004  0xBFE0000000000000          -0.5                     25  "
        "0.0130 %             1.2394\n"
        "acos (C library)  Double        143348   0.5004  0xBFE0000000000000          -0.5                     25  "
        "0.0130 %                  \u2013\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(AccuracyCells(library).back(), "\u2013");
    EXPECT_EQ(AccuracyCells(library).size(), AccuracyColumns().size());
}

// Every digit of the exact value and none beyond (the expected texts are
// Python's Decimal of the same fractions); strtold gives back the same 80
// bits (glibc converts both ways correctly rounded).
TEST(AccuracyJson, ExactDecimalHasEveryDigit)
{
    const struct {
        long double X;
        const char* Text;
    } cases[] = {
        // 1 - 475 2^-64, which a double reads as 1.0.
        {1 - 475 * 0x1p-64L, "0.9999999999999999742501984034692696923229959793388843536376953125"},
        {1 - 0x1p-64L, "0.9999999999999999999457898913757247782996273599565029144287109375"},
        {0.5L, "0.5"},
        {-0.0L, "-0"},
        {1.0L, "1"},
        {0.1 + 0.2, "0.3000000000000000444089209850062616169452667236328125"},
        {0x1p-149L,
         "1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125e-"
         "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ExactDecimal(c.X), c.Text);
        const long double back = std::strtold(c.Text, nullptr);
        EXPECT_EQ(ArgumentHex(TPrecision::Extended, back), ArgumentHex(TPrecision::Extended, c.X));
    }
    // The smallest subnormal: thousands of digits, ending in 5 as 2^-16445 does.
    const std::string tiny = ExactDecimal(-0x1p-16445L);
    EXPECT_EQ(tiny.substr(0, 12), "-3.645199531");
    EXPECT_EQ(tiny.substr(tiny.size() - 7), "5e-4951");
    EXPECT_EQ(ArgumentHex(TPrecision::Extended, std::strtold(tiny.c_str(), nullptr)),
              ArgumentHex(TPrecision::Extended, -0x1p-16445L));
}

}  // namespace
