#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct NumberCase {
    long double value;
    const char* text;
};

// The locale's separator for one test; the next test sees the old one.
class DecimalSeparatorScope {
public:
    explicit DecimalSeparatorScope(char separator) : saved_(platform::FormatSettings().DecimalSeparator)
    {
        platform::FormatSettings().DecimalSeparator = separator;
    }
    ~DecimalSeparatorScope() { platform::FormatSettings().DecimalSeparator = saved_; }

private:
    char saved_;
};

}  // namespace

TEST(NumberFormat, GeneralFifteenDigits)
{
    const NumberCase cases[] = {
        {0.0L, "0"},
        {1.0L, "1"},
        {100.0L, "100"},
        {0.5L, "0.5"},
        {-0.5L, "-0.5"},
        {0.1L, "0.1"},
        {1.23456789012345678L, "1.23456789012346"},
        // The lower end of fixed notation, and values rounding onto it or not.
        {0.0001L, "0.0001"},
        {9.99999999999999999E-5L, "0.0001"},
        {9.99999999999999E-5L, "9.99999999999999E-5"},
        {0.00012345L, "0.00012345"},
        {-0.0001L, "-0.0001"},
        // The upper end: 1E15 and what rounds onto it is exponent notation.
        {999999999999999.0L, "999999999999999"},
        {999999999999999.4L, "999999999999999"},
        {999999999999999.6L, "1E15"},
        {1E15L, "1E15"},
        {-1E15L, "-1E15"},
        {123456789012345.67L, "123456789012346"},
        {1.5E20L, "1.5E20"},
        // 2^-63, the step of an extended near 1.
        {std::ldexp(1.0L, -63), "1.0842021724855E-19"},
        {-2.5E-20L, "-2.5E-20"},
        {2.1446E-16L, "2.1446E-16"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(platform::FormatGeneral15(c.value), c.text) << static_cast<double>(c.value);
}

TEST(NumberFormat, ExponentFourDigits)
{
    const NumberCase cases[] = {
        {0.0L, "0.000E+0000"},
        {1.0L, "1.000E+0000"},
        {1.0842E-19L, "1.084E-0019"},
        {std::ldexp(1.0L, -52), "2.220E-0016"},
        {2.1446E-16L, "2.145E-0016"},
        {-2.1446E-16L, "-2.145E-0016"},
        {8.742278E-8L, "8.742E-0008"},
        // Rounding to four digits carries into the next power of ten.
        {9.9996E-5L, "1.000E-0004"},
        {9.9994E-5L, "9.999E-0005"},
        {-9.9996E-5L, "-1.000E-0004"},
        {12346.0L, "1.235E+0004"},
        {1E-4000L, "1.000E-4000"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(platform::FormatExponent4(c.value), c.text) << static_cast<double>(c.value);
}

TEST(NumberFormat, DecimalSeparatorOfTheLocale)
{
    DecimalSeparatorScope comma(',');
    EXPECT_EQ(platform::FormatGeneral15(0.5L), "0,5");
    EXPECT_EQ(platform::FormatGeneral15(0.0001L), "0,0001");
    EXPECT_EQ(platform::FormatGeneral15(100.0L), "100");
    EXPECT_EQ(platform::FormatGeneral15(std::ldexp(1.0L, -63)), "1,0842021724855E-19");
    EXPECT_EQ(platform::FormatExponent4(0.0L), "0,000E+0000");
    EXPECT_EQ(platform::FormatExponent4(-1.0842E-19L), "-1,084E-0019");
}
