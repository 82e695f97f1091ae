// The format facts are derived from the compiler's limits; a wrong
// derivation (the implicit bit, the subnormal offset, the 80-bit width)
// would shift every ulp and every printed argument.
#include "variants/PrecisionTraits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The callers pass every expected value as a literal, so a mistake in how the traits derive a
// constant cannot also slip into what it is compared with. The last two checks go further and try
// the subnormal exponent against the arithmetic of T itself.
template <class T>
void ExpectTraits(TPrecision precision, const char* word, int bits, int minExponent, int maxExponent, int minSubnormal,
                  int digits, int hexWidth)
{
    using P = TPrecisionTraits<T>;
    EXPECT_EQ(P::Precision, precision);
    EXPECT_STREQ(P::Word, word);
    // The trait's word and the run-time lookup must agree, since a caller may reach the same word
    // by type or by value.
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
    // The exact half lies midway between 0 and tiny. Under the default rounding to nearest, the
    // tie goes to the even neighbour, which is 0.
    EXPECT_EQ(tiny / 2, T(0));
}

}  // namespace

TEST(PrecisionTraits, FactsOfTheThreeFormats)
{
    // The smallest subnormal lies SignificandBits - 1 below MinExponent: -126 - 23 = -149 here,
    // -1022 - 52 = -1074 for double, and -16382 - 63 = -16445 for long double.
    ExpectTraits<float>(TPrecision::Single, "Single", 24, -126, 127, -149, 9, 8);
    ExpectTraits<double>(TPrecision::Double, "Double", 53, -1022, 1023, -1074, 17, 16);
    // Twenty hex digits cover the 80 bits of the format. The size of a long double in memory is
    // larger because of padding and would give too many.
    ExpectTraits<long double>(TPrecision::Extended, "Extended", 64, -16382, 16383, -16445, 21, 20);
}

TEST(PrecisionTraits, ForPrecisionTypeCallsWithTheType)
{
    // A round trip: the precision selects a type, the lambda receives a zero of that type, and
    // TPrecisionOf must lead back to the same precision.
    for (const TPrecision precision : {TPrecision::Single, TPrecision::Double, TPrecision::Extended})
        EXPECT_EQ(ForPrecisionType(precision, [](auto zero) { return TPrecisionOf<decltype(zero)>::value; }),
                  precision);
}

TEST(PrecisionTable, WordsFindTheirPrecisionInAnyCaseAndNothingElse)
{
    // "doubles" and "singl" rule out a match on a prefix in either direction, and "float" shows
    // that a C type name is not accepted as a word.
    const std::pair<std::string, std::optional<TPrecision>> cases[] = {
        {"single", TPrecision::Single}, {"Double", TPrecision::Double}, {"EXTENDED", TPrecision::Extended},
        {"float", std::nullopt},        {"doubles", std::nullopt},      {"", std::nullopt},
        {"singl", std::nullopt},
    };
    for (const auto& [text, precision] : cases)
        EXPECT_EQ(FindPrecision(text), precision) << text;
    // Each row is at its own precision's place, which PrecisionEntry reads.
    for (const TPrecisionEntry& entry : PrecisionTable)
        EXPECT_EQ(&PrecisionEntry(entry.Precision), &entry);
    // These words are in lower case and in the table's order, unlike the capitalised Word of the
    // traits.
    EXPECT_EQ(PrecisionWords(), (std::vector<std::string>{"single", "double", "extended"}));
    EXPECT_STREQ(PrecisionEntry(TPrecision::Extended).CType, "long double");
}

TEST(PrecisionTable, SetHoldsExactlyWhatWasAsked)
{
    const TPrecisionSet all = TPrecisionSet::All();
    const TPrecisionSet none;
    for (const TPrecisionEntry& entry : PrecisionTable) {
        EXPECT_TRUE(all.Has(entry.Precision));
        EXPECT_FALSE(none.Has(entry.Precision));
        // The inner loop asks about every pair of precisions, so a set that holds its own member
        // but also a neighbour fails.
        const TPrecisionSet only = TPrecisionSet::Only(entry.Precision);
        for (const TPrecisionEntry& other : PrecisionTable)
            EXPECT_EQ(only.Has(other.Precision), other.Precision == entry.Precision);
        // Clearing one member and setting it again must give back a set equal to the full one,
        // which shows that Set leaves the other members alone.
        TPrecisionSet without = all;
        without.Set(entry.Precision, false);
        EXPECT_FALSE(without.Has(entry.Precision));
        without.Set(entry.Precision, true);
        EXPECT_EQ(without, all);
    }
}
