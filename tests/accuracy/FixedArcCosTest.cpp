// The filter of the exhaustive Single check: the fixed-point arccos stays
// within its bound of MPFR's value, and the rounding decided from it is
// right next to a rounding boundary, or left to MPFR.
#include "accuracy/ExactMeasure.h"
#include "accuracy/FixedArcCos.h"
#include "accuracy/SingleCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace accuracy;

TFixed Magnitude(TFixed v) { return v < 0 ? -v : v; }

// Where the filter's pieces meet, and a spread over all floats.
std::vector<float> FilterArguments()
{
    std::vector<float> xs;
    auto around = [&xs](float x, int n) {
        float up = x, down = x;
        xs.push_back(x);
        for (int i = 0; i < n; ++i) {
            up = std::nextafter(up, 2.0f);
            down = std::nextafter(down, -2.0f);
            if (up <= 1)
                xs.push_back(up);
            if (down >= -1)
                xs.push_back(down);
        }
    };
    for (const float sign : {1.0f, -1.0f}) {
        around(sign * 1.0f, 300);        // the table and the first segments
        around(sign * 0x1p-40f, 4);      // the series and the central segments
        around(sign * 0.5f, 4);          // the central segments and those near +-1
        for (int e = -16; e <= -1; ++e)  // each binade of 1 - |x|
            around(sign * (1 - std::ldexp(1.0f, e)), 3);
        around(sign * 0x1.000802p-1f, 3);  // a segment edge inside a binade
    }
    for (std::uint64_t i = 0; i < SingleArgumentCount; i += 65537)
        xs.push_back(SingleArgument(i));
    return xs;
}

TEST(FixedArcCos, WithinItsBoundOfMpfr)
{
    const TFixedArcCos& fast = TFixedArcCos::Instance();
    for (const float x : FilterArguments()) {
        const TFixed error = Magnitude(fast(x) - ExactFixedArcCos(x));
        ASSERT_LE(error, FixedErrorBound) << std::hexfloat << x;
    }
}

// Many at once, in batches whose lengths leave a polynomial evaluation
// without its pair and mix every region of the filter: the values of one
// at a time.
TEST(FixedArcCos, ManyAtOnceAsOneAtATime)
{
    const TFixedArcCos& fast = TFixedArcCos::Instance();
    const std::vector<float> xs = FilterArguments();
    for (const std::size_t batch : {std::size_t(1), std::size_t(7), std::size_t(64), std::size_t(100)}) {
        std::vector<TFixed> values(xs.size());
        for (std::size_t from = 0; from < xs.size(); from += batch)
            fast(&xs[from], &values[from], std::min(batch, xs.size() - from));
        for (std::size_t i = 0; i < xs.size(); ++i)
            ASSERT_TRUE(values[i] == fast(xs[i])) << "batch " << batch << ", x " << std::hexfloat << xs[i];
    }
}

// The arguments whose arccos lies nearest a midpoint (2^-33.5 to 2^-26.6
// ulp away) are still decided, and rightly: the correctly rounded float is
// Correct, its neighbour across the midpoint Incorrect.
// A worker takes the reference its supervisor built as an image: the same
// value at every piece's arguments, and bytes that are not a whole image of
// this layout are refused, never read past.
TEST(FixedArcCos, ImageGivesTheSameValuesAndOnlyAWholeImageIsTaken)
{
    const TFixedArcCos& built = TFixedArcCos::Instance();
    const std::string image = built.Image();
    const std::optional<TFixedArcCos> taken = TFixedArcCos::FromImage(image.data(), image.size());
    ASSERT_TRUE(taken.has_value());
    for (const float x : FilterArguments())
        ASSERT_EQ((*taken)(x), built(x)) << std::hexfloat << x;

    std::string wrongMagic = image;
    wrongMagic[0] ^= 1;
    std::string wrongCount = image;
    wrongCount[8] ^= 1;  // the count of the central segments
    std::string shorter = image.substr(0, image.size() - 1);
    std::string longer = image + '\0';
    for (const std::string* bytes : {&wrongMagic, &wrongCount, &shorter, &longer})
        EXPECT_FALSE(TFixedArcCos::FromImage(bytes->data(), bytes->size()).has_value()) << bytes->size();
    EXPECT_FALSE(TFixedArcCos::FromImage(image.data(), 40).has_value());
}

TEST(RoundingDecision, HardestFloatsDecidedAsMpfrRoundsThem)
{
    const TFixedArcCos& fast = TFixedArcCos::Instance();
    for (const float x : {0x1.04c444p-12f, 0x1.110b46p-26f, -0x1.80d99ap-7f, 0x1.145f36p-6f, -0x1.3abeeap-10f,
                          0x1.fa5036p-9f, -0x1.cd19a2p-3f}) {
        SCOPED_TRACE(x);
        const float rounded = CorrectlyRoundedArcCos(x);
        const TFixed r = fast(x);
        EXPECT_EQ(DecideRounding(r, rounded), TRoundingDecision::Correct);
        // Which neighbour lies across the nearby midpoint: the one on the
        // reference's side of the rounded value.
        const float across = r > ToFixed(rounded) ? std::nextafter(rounded, 4.0f) : std::nextafter(rounded, 0.0f);
        EXPECT_EQ(DecideRounding(r, across), TRoundingDecision::Incorrect);
    }
}

// References placed at a rounding boundary: a reference farther than the
// bound from the midpoint is decided, and for the float on its side; one
// within the bound is left to MPFR. At a power of two the spacing below is
// half that above, and a reference within the bound of the power itself is
// undecided, as the exact value's binade is then unknown.
TEST(RoundingDecision, NextToMidpointsAndPowersOfTwo)
{
    for (const float below : {1.25f, 0x1.921fb4p+0f, 0x1.fffffep+0f, 3.0f, 0x1.6a09e6p-1f, 0x1.000002p-11f}) {
        SCOPED_TRACE(below);
        const float above = std::nextafter(below, 4.0f);
        const TFixed midpoint = (ToFixed(below) + ToFixed(above)) / 2;  // exact: the spacing is even
        ASSERT_EQ(midpoint * 2, ToFixed(below) + ToFixed(above));
        const struct {
            TFixed Reference;
            TRoundingDecision ForBelow, ForAbove;
        } cases[] = {
            {midpoint - FixedErrorBound - 1, TRoundingDecision::Correct, TRoundingDecision::Incorrect},
            {midpoint - FixedErrorBound, TRoundingDecision::Undecided, TRoundingDecision::Undecided},
            {midpoint, TRoundingDecision::Undecided, TRoundingDecision::Undecided},
            {midpoint + FixedErrorBound, TRoundingDecision::Undecided, TRoundingDecision::Undecided},
            {midpoint + FixedErrorBound + 1, TRoundingDecision::Incorrect, TRoundingDecision::Correct},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(DecideRounding(c.Reference, below), c.ForBelow);
            EXPECT_EQ(DecideRounding(c.Reference, above), c.ForAbove);
        }
    }

    // 1 and the float below it, 1 - 2^-24: their midpoint is 1 - 2^-25.
    const float one = 1.0f, belowOne = std::nextafter(1.0f, 0.0f);
    const TFixed midpoint = ToFixed(one) - (TFixed(1) << (FixedFractionBits - 25));
    EXPECT_EQ(DecideRounding(midpoint + FixedErrorBound + 1, one), TRoundingDecision::Correct);
    EXPECT_EQ(DecideRounding(midpoint - FixedErrorBound - 1, belowOne), TRoundingDecision::Correct);
    EXPECT_EQ(DecideRounding(midpoint, one), TRoundingDecision::Undecided);
    EXPECT_EQ(DecideRounding(ToFixed(one) - FixedErrorBound / 2, one), TRoundingDecision::Undecided);
    EXPECT_EQ(DecideRounding(ToFixed(one) + FixedErrorBound - 1, one), TRoundingDecision::Undecided);
    EXPECT_EQ(DecideRounding(ToFixed(one) + FixedErrorBound, one), TRoundingDecision::Correct);
    // Far below any float arccos but 0: left to MPFR.
    EXPECT_EQ(DecideRounding(TFixed(1) << (FixedFractionBits - 30), 0x1p-30f), TRoundingDecision::Undecided);

    // What the check keeps of the remainder: the reference's offset from the
    // rounded float in ulps, at most a half.
    const TFastRounding fast = RoundReference(ToFixed(1.25f) + (TFixed(3) << (FixedFractionBits - 26)));
    ASSERT_TRUE(fast.Decided);
    EXPECT_EQ(fast.Rounded, 1.25f);
    EXPECT_EQ(fast.UlpExponent, -23);
    EXPECT_EQ(fast.Remainder, 0.375L);
}

}  // namespace

namespace {

// The remainder is the reference's offset from the rounded float, rounded
// to nearest once in long double, as the x87 converts the integer: it is
// what the check's long double errors are computed from, whatever way it is
// found. The references: every kind of argument's, and offsets with more
// than 64 significant bits whose rounding is a tie either way, or just off
// one.
TEST(RoundingDecision, RemainderIsTheOffsetRoundedOnceToLongDouble)
{
    const TFixedArcCos& fast = TFixedArcCos::Instance();
    std::vector<TFixed> references;
    for (const float x : {0.0f, -0.0f, 0x1p-149f, -0x1p-149f, 0x1.fffffcp-127f, 0x1p-40f, 0x1.3p-20f, 0.3f, -0.5f,
                          0.75f, -0.999f, 1 - 0x1p-16f, -(1 - 0x1p-20f), 1 - 0x1p-24f})
        references.push_back(fast(x));
    // 1.25 plus 2^-26 (1 + (2k + 1) 2^-64): ties between 64-bit neighbours.
    for (const TFixed odd : {1, 3, 5})
        for (const TFixed off : {TFixed(-1), TFixed(0), TFixed(1)})
            references.push_back(ToFixed(1.25f) + (TFixed(1) << (FixedFractionBits - 26)) +
                                 (odd << (FixedFractionBits - 26 - 64)) + off);
    for (const TFixed reference : references) {
        SCOPED_TRACE(static_cast<long double>(reference));
        const TFastRounding rounding = RoundReference(reference);
        if (!rounding.Decided)
            continue;
        const int shift = rounding.UlpExponent + FixedFractionBits;
        const long double expected =
            static_cast<long double>(reference - ToFixed(rounding.Rounded)) * std::ldexp(1.0L, -shift);
        EXPECT_EQ(rounding.Remainder, expected);
        EXPECT_EQ(std::signbit(rounding.Remainder), std::signbit(expected));
        EXPECT_LE(std::fabs(rounding.Remainder), 0.5L);
    }
}

}  // namespace
