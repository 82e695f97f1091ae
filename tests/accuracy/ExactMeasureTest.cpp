// MPFR's arccos, correctly rounded, against values known independently: the
// digits of pi for the exact points, and for hard cases the exact values
// computed with bc -l at scale 100 as 2 atan(sqrt((1 - x) / (1 + x))), read
// here by glibc's correctly rounded strtof/strtod/strtold.
#include "accuracy/ExactMeasure.h"
#include "variants/Precision.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace accuracy;

// The 80 bits of an extended value as 20 hex digits.
std::string ExtendedBits(long double x)
{
    std::uint64_t significand;
    std::uint16_t top;
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&top, reinterpret_cast<const char*>(&x) + 8, sizeof top);
    char text[32];
    std::snprintf(text, sizeof text, "%04X%016llX", top, static_cast<unsigned long long>(significand));
    return text;
}

struct TKnownValue {
    long double X;
    const char* ArcCos;  // exact, in decimal
    const char* Origin;
};

// pi = 3.14159265358979323846264338327950288419716939937510582097494459...
const TKnownValue KnownValues[] = {
    {1, "0", "arccos 1 = 0"},
    {-1, "3.14159265358979323846264338327950288419716939937510582097494459", "pi"},
    {0, "1.57079632679489661923132169163975144209858469968755291048747230", "pi/2"},
    {-0.0L, "1.57079632679489661923132169163975144209858469968755291048747230", "pi/2"},
    {0.5, "1.04719755119659774615421446109316762806572313312503527365831486", "pi/3"},
    {-0.5, "2.09439510239319549230842892218633525613144626625007054731662973", "2 pi/3"},
};

TEST(ExactArcCos, ExactPointsRoundAsTheirDigits)
{
    for (const TKnownValue& v : KnownValues) {
        SCOPED_TRACE(v.Origin);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(CorrectlyRoundedArcCos(static_cast<float>(v.X))),
                  std::bit_cast<std::uint32_t>(std::strtof(v.ArcCos, nullptr)));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(CorrectlyRoundedArcCos(static_cast<double>(v.X))),
                  std::bit_cast<std::uint64_t>(std::strtod(v.ArcCos, nullptr)));
        EXPECT_EQ(ExtendedBits(CorrectlyRoundedArcCos(v.X)), ExtendedBits(std::strtold(v.ArcCos, nullptr)));
    }
    // And the bit patterns the program's constants use.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(CorrectlyRoundedArcCos(-1.0f)), 0x40490FDBu);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(CorrectlyRoundedArcCos(0.0)), 0x3FF921FB54442D18u);
    EXPECT_EQ(CorrectlyRoundedArcCos(-1.0L), 0xC90FDAA22168C235p-62L);
}

// The floats whose arccos lies nearest a midpoint between two floats (the
// exhaustive scan of this program's filter: 2^-33.5 to 2^-26.6 ulp away),
// and points of Double and Extended where 1 - x x cancels.
struct THardCase {
    TPrecision Precision;
    long double X;
    const char* ArcCos;
};
const THardCase HardCases[] = {
    {TPrecision::Single, 0x1.04c444p-12L, "1.57054764032363892598967462926394832625699254648223229718621230"},
    {TPrecision::Single, 0x1.110b46p-26L, "1.57079631090164190693546428827343528839160275309381057575660115"},
    {TPrecision::Single, -0x1.80d99ap-7L, "1.58254128694534289812116225759258450565739947295765221765223849"},
    {TPrecision::Single, 0x1.145f36p-6L, "1.55392712354660078978521620538098098393906000936794947415377956"},
    {TPrecision::Single, -0x1.cd19a2p-3L, "1.79788976907730216578174773991635709933839339921265666193871490"},
    {TPrecision::Double, 1 - 0x1p-33L, "0.000015258789062648029736620564947844627548516263638826024351487"},
    {TPrecision::Double, -1 + 0x1p-53L, "3.14159263868863204461498699541606745869255347697588455131058837"},
    {TPrecision::Extended, 1 - 0x1p-64L, "0.000000000329272253991359623337182553200799072450588381678185392"},
    {TPrecision::Extended, 1 - 0x1p-33L, "0.000015258789062648029736620564947844627548516263638826024351487"},
};

TEST(ExactArcCos, HardCasesRoundAsTheirExactDigits)
{
    for (const THardCase& c : HardCases) {
        SCOPED_TRACE(c.ArcCos);
        switch (c.Precision) {
        case TPrecision::Single:
            EXPECT_EQ(std::bit_cast<std::uint32_t>(CorrectlyRoundedArcCos(static_cast<float>(c.X))),
                      std::bit_cast<std::uint32_t>(std::strtof(c.ArcCos, nullptr)));
            break;
        case TPrecision::Double:
            EXPECT_EQ(std::bit_cast<std::uint64_t>(CorrectlyRoundedArcCos(static_cast<double>(c.X))),
                      std::bit_cast<std::uint64_t>(std::strtod(c.ArcCos, nullptr)));
            break;
        case TPrecision::Extended:
            EXPECT_EQ(ExtendedBits(CorrectlyRoundedArcCos(c.X)), ExtendedBits(std::strtold(c.ArcCos, nullptr)));
            break;
        }
    }
}

// The ulp is that of the exact value's binade; a correctly rounded result
// is at most half of one away, its neighbours between a half and one and a
// half, and twice as far in ulps just below a power of two.
TEST(ExactArcCos, ErrorsInUlpsOfTheExactValuesBinade)
{
    for (const float x : {0.5f, 0x1.04c444p-12f, -0x1.cd19a2p-3f, 0.75f, -0.999f}) {
        SCOPED_TRACE(x);
        TExactArcCos<float> exact;
        exact.SetArgument(x);
        const float rounded = exact.CorrectlyRounded();
        const TExactMeasure right = exact.Measure(rounded, rounded);
        EXPECT_TRUE(right.CorrectlyRounded);
        EXPECT_LE(right.StoredUlps, 0.5L);
        // The unrounded float result in ulps of a 64-bit significand.
        EXPECT_NEAR(static_cast<double>(right.UnroundedUlps), static_cast<double>(right.StoredUlps) * 0x1p40,
                    1e-6 * 0x1p40);
        for (const float wrong : {std::nextafter(rounded, 4.0f), std::nextafter(rounded, 0.0f)}) {
            const TExactMeasure m = exact.Measure(wrong, rounded);
            EXPECT_FALSE(m.CorrectlyRounded);
            EXPECT_GT(m.StoredUlps, 0.5L);
            EXPECT_LT(m.StoredUlps, 1.5L);
            EXPECT_EQ(m.UnroundedUlps, right.UnroundedUlps);
        }
    }
    // arccos(-0.5) = 2.094...: within [2, 4) the ulp is 2^-22; a result of
    // 1.999... (a float below 2) is many ulps of that binade away.
    TExactArcCos<float> exact;
    exact.SetArgument(-0.5f);
    const float belowTwo = std::nextafter(2.0f, 0.0f);
    const long double twoThirdsPi =
        std::strtold("2.0943951023931954923084289221863352561314462662500705473166297282", nullptr);
    const long double expected = (twoThirdsPi - belowTwo) * 0x1p22L;
    EXPECT_NEAR(static_cast<double>(exact.Measure(belowTwo, belowTwo).StoredUlps), static_cast<double>(expected), 1e-6);
    // A NaN result is infinitely wrong.
    EXPECT_TRUE(std::isinf(exact.Measure(NAN, NAN).StoredUlps));
}

// Extended: the stored result is the unrounded one, and both errors are in
// ulps of the 64-bit significand.
TEST(ExactArcCos, ExtendedStoredIsUnrounded)
{
    TExactArcCos<long double> exact;
    exact.SetArgument(1 - 0x1p-33L);
    const long double rounded = exact.CorrectlyRounded();
    const long double next = std::nextafter(rounded, 4.0L);
    const TExactMeasure m = exact.Measure(next, next);
    EXPECT_FALSE(m.CorrectlyRounded);
    EXPECT_EQ(m.StoredUlps, m.UnroundedUlps);
    EXPECT_GT(m.StoredUlps, 0.5L);
    EXPECT_LT(m.StoredUlps, 1.5L);
}

// Bit for bit, so that a last bit rounded the other way, or -0 for +0,
// tells.
bool SameBits(long double a, long double b) { return ExtendedBits(a) == ExtendedBits(b); }

// The integer rounding of an error against MPFR's correctly rounded
// conversion of the same integer: the halfway cases both ways (the
// significand odd or even, the sticky bit in the next limb or far below),
// the carry into the next power of two, and random patterns of each width.
TEST(ExactArcCos, LimbsRoundAsMpfrRoundsThem)
{
    using TLimbs = std::uint64_t[6];
    const std::uint64_t all = ~std::uint64_t(0), half = std::uint64_t(1) << 63;
    std::vector<std::vector<std::uint64_t>> cases = {
        {0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0},
        {all, 0, 0, 0, 0, 0},
        {half, 2, 0, 0, 0, 0},  // halfway, even: stays
        {half, 3, 0, 0, 0, 0},  // halfway, odd: up
        {half, 2, 0, 0, 0, 0},
        {half + 1, 2, 0, 0, 0, 0},  // just above halfway: up
        {half - 1, 3, 0, 0, 0, 0},  // just below: down
        {0, half, 2, 0, 0, 0},      // halfway with zeros below
        {1, half, 2, 0, 0, 0},      // the sticky bit two limbs down
        {0, 0, 0, 1, half, 2},      // and far below
        {0, 0, 0, 0, all, all},     // carry into a new power of two
        {all, all, all, all, all, all},
        {0, 0, 0, 0, 0, half},
        {0, half >> 1, 0, 0, 5, 0},  // the leading one mid-limb, halfway below it
        {0, (half >> 1) + 1, 0, 0, 5, 0},
        {0, 0, 0, half >> 7, 0, 1},  // 65 bits across two limbs, halfway
        {0, 0, 0, (half >> 7) | 1, 0, 1},
        {0, 0, all, all, all, 0x7F},
    };
    std::mt19937_64 generator(25);
    for (int width = 1; width <= 6; ++width)
        for (int n = 0; n < 200; ++n) {
            std::vector<std::uint64_t> limbs(6, 0);
            for (int i = 0; i < width; ++i)
                limbs[i] = generator();
            // Runs of zeros and ones below the leading bits, where the
            // rounding is decided.
            if (n % 3 == 1 && width > 1)
                limbs[width - 2] = (generator() & 1) != 0 ? half : 0;
            if (n % 3 == 2 && width > 1)
                limbs[width - 2] = half - 1 + (generator() & 1);
            cases.push_back(limbs);
        }
    mpz_t z;
    mpz_init2(z, 6 * 64);
    mpfr_t value;
    mpfr_init2(value, 6 * 64);
    for (const auto& c : cases)
        for (const long scale : {-300L, -232L, -192L, 0L, 40L}) {
            TLimbs limbs;
            std::copy(c.begin(), c.end(), limbs);
            mpz_import(z, 6, -1, sizeof limbs[0], 0, 0, limbs);  // least significant limb first
            mpfr_set_z_2exp(value, z, scale, MPFR_RNDN);         // exact: 384 bits
            SCOPED_TRACE(::testing::Message() << std::hex << c[5] << " " << c[4] << " " << c[3] << " " << c[2] << " "
                                              << c[1] << " " << c[0] << std::dec << " 2^" << scale);
            EXPECT_TRUE(SameBits(RoundLimbsToLongDouble(limbs, scale), mpfr_get_ld(value, MPFR_RNDN)));
        }
    mpfr_clear(value);
    mpz_clear(z);
}

// Measure's errors in integers, from the bounds on the exact value where
// they decide and from the exact value where not, against the same measure
// in MPFR, bit for bit, for results of every kind around each argument's
// exact value: the
// correctly rounded one and its neighbours, results off by a few ulps to
// far beyond the integers' reach (which MPFR takes), unrounded results with
// random low bits, and those MPFR alone takes (0, negative, subnormal,
// Inf, NaN).
template <class T>
void ExpectMeasureAsMpfr()
{
    std::mt19937_64 generator(2025);
    std::vector<T> arguments = {1,
                                -1,
                                0,
                                -0.0,
                                0.5,
                                -0.5,
                                std::nextafter(static_cast<T>(1), static_cast<T>(0)),
                                std::nextafter(static_cast<T>(-1), static_cast<T>(0)),
                                std::numeric_limits<T>::denorm_min(),
                                static_cast<T>(1 - 0x1p-33L)};
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (int i = 0; i < 300; ++i) {
        const T x = static_cast<T>(uniform(generator));
        arguments.push_back(i % 2 == 0 ? x : std::ldexp(x, -static_cast<int>(generator() % 40)));
    }
    for (int i = 0; i < 100; ++i)  // near +-1, where arccos is small or near pi
        arguments.push_back(
            static_cast<T>((i % 2 == 0 ? 1 : -1) * (1 - std::ldexp(1.0L, -static_cast<int>(1 + generator() % 63)))));
    TExactArcCos<T> exact, near;
    int measures = 0, fromBounds = 0;
    for (const T x : arguments) {
        exact.SetArgument(x);
        const T rounded = exact.CorrectlyRounded();
        std::vector<T> stored = {rounded, -rounded, 0, -static_cast<T>(0), std::numeric_limits<T>::denorm_min(),
                                 // Huge, short of where MPFR's own x87 arithmetic overflows and traps.
                                 std::ldexp(static_cast<T>(1), std::numeric_limits<T>::max_exponent / 4),
                                 std::numeric_limits<T>::infinity(), std::numeric_limits<T>::quiet_NaN()};
        T up = rounded, down = rounded;
        for (int k = 0; k < 4; ++k) {
            up = std::nextafter(up, static_cast<T>(8));
            down = std::nextafter(down, static_cast<T>(-8));
            stored.push_back(up);
            stored.push_back(down);
        }
        for (int shift = 1; shift <= 70; shift += 3) {
            stored.push_back(std::ldexp(rounded, shift));
            stored.push_back(std::ldexp(rounded, -shift));
            stored.push_back(rounded * static_cast<T>(1 + std::ldexp(1.0L, -shift)));
        }
        for (const T s : stored) {
            SCOPED_TRACE(::testing::Message() << std::hexfloat << "x " << static_cast<long double>(x) << " result "
                                              << static_cast<long double>(s));
            // The unrounded result: the stored one, and with random bits
            // below the stored precision.
            std::uint64_t bits;
            long double unrounded = s;
            std::memcpy(&bits, &unrounded, sizeof bits);
            const int spare = 64 - SignificandBits<T>;
            if (spare > 0 && std::isnormal(unrounded))
                bits ^= generator() & ((std::uint64_t(1) << spare) - 1);
            long double noisy = unrounded;
            std::memcpy(&noisy, &bits, sizeof bits);
            for (const long double u : {unrounded, noisy}) {
                // Afresh for each, so that the bounds alone decide where they can.
                near.SetArgument(x);
                const TExactMeasure fast = near.Measure(s, u);
                fromBounds += near.ExactComputed() ? 0 : 1;
                ++measures;
                const TExactMeasure slow = exact.MeasureWithMpfr(s, u);
                EXPECT_TRUE(SameBits(fast.StoredUlps, slow.StoredUlps))
                    << static_cast<double>(fast.StoredUlps) << " " << static_cast<double>(slow.StoredUlps);
                EXPECT_TRUE(SameBits(fast.UnroundedUlps, slow.UnroundedUlps))
                    << static_cast<double>(fast.UnroundedUlps) << " " << static_cast<double>(slow.UnroundedUlps);
                EXPECT_EQ(fast.CorrectlyRounded, slow.CorrectlyRounded);
            }
        }
    }
    // Most were decided by the bounds from the working precision alone.
    EXPECT_GT(fromBounds, measures / 2);
}

TEST(ExactArcCos, ErrorsInIntegersAreMpfrsBitForBit)
{
    ExpectMeasureAsMpfr<float>();
    ExpectMeasureAsMpfr<double>();
    ExpectMeasureAsMpfr<long double>();
}

// Where the bounds matter most: the correctly rounded Extended result,
// whose error is below half an ulp and rounds at a 2^-64 of that. The
// bounds on Exact lie 2^-136 of Exact apart, Exact within them some 2^-138
// from Near, so a few errors in a thousand lie between the roundings of
// Near's and Exact's: drawn tighter than they must be, even by a factor of
// 8, the bounds round dozens of these the wrong way.
TEST(ExactArcCos, ErrorsOfCloseExtendedResultsAreMpfrsBitForBit)
{
    std::mt19937_64 generator(136);
    std::uniform_real_distribution<long double> uniform(-1, 1);
    TExactArcCos<long double> exact, near;
    int differ = 0, fromBounds = 0, measures = 0;
    for (int i = 0; i < 30000; ++i) {
        const long double x = uniform(generator);
        near.SetArgument(x);
        const long double result = near.CorrectlyRounded();
        const long double fast = near.Measure(result, result).StoredUlps;
        fromBounds += near.ExactComputed() ? 0 : 1;
        ++measures;
        exact.SetArgument(x);
        differ += SameBits(fast, exact.MeasureWithMpfr(result, result).StoredUlps) ? 0 : 1;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(fromBounds, measures / 2);
}

// The error written from its exact value, not from its long double, whose
// 64 bits keep but 11 of the fraction of an error near 2^53 ulps (a routine
// that returns 0 there): the long double's fourth decimal is wrong in both
// of the first two cases. The expected texts are Python's Decimal of
// arccos by bisection at 90 digits.
TEST(UlpErrorDecimal, CorrectlyRoundedFromTheExactError)
{
    constexpr long DoubleMin = -1074, ExtendedMin = -16445;
    const struct {
        long double X, Result;
        int P;
        long MinExponent;
        int Decimals;
        const char* Text;
        const char* LongDoubleText;  // what the long double gives, where it differs
    } cases[] = {
        {-0x1.76e90a81125e4p-1L, 0, 53, DoubleMin, 4, "5387231541861751.0070", "5387231541861751.0068"},
        {-0x1.8fa5c310a3378p-4L, 0, 53, DoubleMin, 4, "7514355041822721.7708", "7514355041822721.7710"},
        {-0x1.8fa5c310a3378p-4L, 0, 53, DoubleMin, -1, "7514355041822721.7708", nullptr},
        // The double nearest pi/3 at x = 0.5, in ulps of 53 and of 64 bits.
        {0.5L, 0x1.0c152382d7366p+0L, 53, DoubleMin, 4, "0.4828", nullptr},
        {0.5L, 0x1.0c152382d7366p+0L, 53, DoubleMin, -1, "0.48282270438998365242", nullptr},
        {0.5L, 0x1.0c152382d7366p+0L, 64, ExtendedMin, -1, "988.82089859068652015", nullptr},
        // arccos(1) = 0 exactly, and a result that is no number.
        {1.0L, 0, 53, DoubleMin, 4, "0.0000", nullptr},
        {0.5L, std::numeric_limits<long double>::quiet_NaN(), 53, DoubleMin, 4, "inf", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(UlpErrorDecimal(c.X, c.Result, c.P, c.MinExponent, c.Decimals), c.Text);
        if (c.LongDoubleText != nullptr) {
            const TExactMeasure m = MeasureExactly<double>(static_cast<double>(c.X), 0.0, 0.0L);
            char text[64];
            std::snprintf(text, sizeof text, "%.4Lf", m.StoredUlps);
            EXPECT_STREQ(text, c.LongDoubleText);
        }
    }
}

}  // namespace
