// The format facts are derived from the compiler's limits; a wrong
// derivation (the implicit bit, the subnormal offset, the 80-bit width)
// would shift every ulp and every printed argument.
#include "variants/PrecisionTraits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

template <class T>
void ExpectTraits(TPrecision precision, const char* word, int bits, int minExponent, int maxExponent, int minSubnormal,
                  int digits, int hexWidth)
{
    using P = TPrecisionTraits<T>;
    EXPECT_EQ(P::Precision, precision);
    EXPECT_STREQ(P::Word, word);
    EXPECT_STREQ(P::Word, PrecisionWord(precision));
    EXPECT_EQ(P::SignificandBits, bits);
    EXPECT_EQ(P::MinExponent, minExponent);
    EXPECT_EQ(P::MaxExponent, maxExponent);
    EXPECT_EQ(P::MinSubnormalExponent, minSubnormal);
    EXPECT_EQ(P::DecimalDigits, digits);
    EXPECT_EQ(P::HexWidth, hexWidth);
    // The smallest subnormal really is 2^MinSubnormalExponent, and half of it rounds to 0.
    const T tiny = std::ldexp(T(1), P::MinSubnormalExponent);
    EXPECT_GT(tiny, T(0));
    EXPECT_EQ(tiny / 2, T(0));
}

}  // namespace

TEST(PrecisionTraits, FactsOfTheThreeFormats)
{
    ExpectTraits<float>(TPrecision::Single, "Single", 24, -126, 127, -149, 9, 8);
    ExpectTraits<double>(TPrecision::Double, "Double", 53, -1022, 1023, -1074, 17, 16);
    ExpectTraits<long double>(TPrecision::Extended, "Extended", 64, -16382, 16383, -16445, 21, 20);
}

TEST(PrecisionTraits, ForPrecisionTypeCallsWithTheType)
{
    for (const TPrecision precision : {TPrecision::Single, TPrecision::Double, TPrecision::Extended})
        EXPECT_EQ(ForPrecisionType(precision, [](auto zero) { return TPrecisionOf<decltype(zero)>::value; }),
                  precision);
}
