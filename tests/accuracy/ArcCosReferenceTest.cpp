// The first reference of the Double and Extended checks against MPFR: its
// enclosure holds arccos(x) at 512 bits wherever it claims to know it, is as
// narrow as its bounds say, rounds as MPFR rounds in every mode, and leaves
// to MPFR what it cannot decide.
#include "accuracy/ArcCosReference.h"
#include "accuracy/ExactMeasure.h"
#include "accuracy/SampleArguments.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace accuracy;

// limbs 2^(exponent - 256) as an MPFR number (exact at 384 bits).
void FromLimbs(mpfr_t value, const std::uint64_t (&limbs)[6], long exponent)
{
    mpfr_set_ui(value, 0, MPFR_RNDN);
    for (int i = 5; i >= 0; --i) {
        mpfr_mul_2ui(value, value, 64, MPFR_RNDN);
        mpfr_add_ui(value, value, limbs[i], MPFR_RNDN);
    }
    mpfr_mul_2si(value, value, exponent - 256, MPFR_RNDN);
}

mpfr_rnd_t MpfrMode(TRounding mode)
{
    switch (mode) {
    case TRounding::Nearest:
        return MPFR_RNDN;
    case TRounding::Down:
        return MPFR_RNDD;
    case TRounding::Up:
        return MPFR_RNDU;
    case TRounding::Zero:
        return MPFR_RNDZ;
    }
    return MPFR_RNDN;
}

// The arguments the reference is held to: the edges of its regions (2^-40,
// 2^-85 and 2^-192 near 0, the segments' ends at +-1/2 and 1 - |x| = 2^-16,
// the binades of 1 - |x| between), +-0, the smallest subnormals, points
// just inside +-1, the checks' worst arguments, then random ones of both
// kinds the checks draw.
template <class T>
std::vector<T> HardArguments()
{
    std::vector<T> xs = {0,
                         -T(0),
                         std::numeric_limits<T>::denorm_min(),
                         -std::numeric_limits<T>::denorm_min(),
                         std::numeric_limits<T>::min(),
                         T(0.5),
                         T(-0.5),
                         T(1),
                         T(-1)};
    for (const int e : {-192, -191, -86, -85, -84, -41, -40, -39, -2, -1}) {
        const T p = std::ldexp(T(1), e);
        for (const T x : {p, std::nextafter(p, T(0)), std::nextafter(p, T(1))}) {
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    for (int e = -17; e <= -2; ++e) {
        const T d = std::ldexp(T(1), e);
        for (const T x : {T(1) - d, std::nextafter(T(1) - d, T(0)), std::nextafter(T(1) - d, T(1))}) {
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    const int p = SignificandBits<T>;
    for (int k = 1; k < 64; ++k) {
        xs.push_back(T(1) - std::ldexp(T(k), -p));
        xs.push_back(T(-1) + std::ldexp(T(k), -p));
    }
    // The Double and Extended worst cases of HRB and PLW, and RTL's and QV's.
    xs.push_back(std::bit_cast<double>(std::uint64_t(0x3FEFFFFFFFF00001)));
    xs.push_back(std::bit_cast<double>(std::uint64_t(0x3FEB63BD0D2DBB01)));
    xs.push_back(T(1) - std::ldexp(T((1u << 31) - 2), -64));
    std::mt19937_64 random(20270104);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        if constexpr (std::is_same_v<T, double>) {
            xs.push_back(std::bit_cast<double>(bits & 0xBFFFFFFFFFFFFFFFu));  // |x| < 2
        } else {
            xs.push_back(
                std::ldexp(static_cast<long double>(bits | (std::uint64_t(1) << 63)), -64 - int(random() % 70)) *
                ((random() & 1) != 0 ? -1 : 1));
        }
        xs.push_back(static_cast<T>(std::ldexp(static_cast<long double>(random()), -63) - 1));
    }
    return xs;
}

template <class T>
void ExpectEnclosureHoldsMpfr()
{
    mpfr_t argument, exact, bound;
    mpfr_init2(argument, 64);
    mpfr_init2(exact, 512);
    mpfr_init2(bound, 384);
    int known = 0, narrow = 0;
    for (const T x : HardArguments<T>()) {
        const TArcCosEnclosure e = EncloseArcCos(x);
        const long double magnitude = std::fabs(static_cast<long double>(x));
        // Known exactly where the header says.
        const bool domain =
            !std::isnan(magnitude) && (magnitude < 0x1p-40L || (magnitude < 1 && 1 - magnitude >= 0x1p-16L));
        if (!domain) {
            EXPECT_FALSE(e.Known) << std::hexfloat << static_cast<long double>(x);
            continue;
        }
        if (!e.Known)
            continue;  // the two bounds straddle a power of two: allowed, and rare
        ++known;
        mpfr_set_ld(argument, x, MPFR_RNDN);
        mpfr_acos(exact, argument, MPFR_RNDN);
        ASSERT_EQ(mpfr_get_exp(exact), e.Exponent) << std::hexfloat << static_cast<long double>(x);
        FromLimbs(bound, e.Lower, e.Exponent);
        ASSERT_LE(mpfr_cmp(bound, exact), 0) << std::hexfloat << static_cast<long double>(x);
        FromLimbs(bound, e.Upper, e.Exponent);
        ASSERT_GE(mpfr_cmp(bound, exact), 0) << std::hexfloat << static_cast<long double>(x);
        // Lower's top two limbs lie within Slack below arccos(x).
        std::uint64_t top[6] = {0, 0, e.Lower[2], e.Lower[3], 0, 0};
        FromLimbs(bound, top, e.Exponent);
        mpfr_sub(bound, exact, bound, MPFR_RNDN);  // exact at 384 bits
        EXPECT_GE(mpfr_sgn(bound), 0);
        EXPECT_LE(mpfr_cmp_ld(bound, e.Slack), 0) << std::hexfloat << static_cast<long double>(x);
        // Good to about 2^-100 of arccos(x) (its bound is absolute: a little
        // less relatively where arccos(x) is small), and to 250 bits near 0.
        const TArcCosReference r = ReferenceArcCos(x, SignificandBits<T>);
        EXPECT_GE(r.Bits, 91) << std::hexfloat << static_cast<long double>(x);
        if (magnitude < 0x1p-86L) {
            EXPECT_GE(r.Bits, 250) << std::hexfloat << static_cast<long double>(x);
        }
        narrow += r.Bits >= 98 ? 1 : 0;
    }
    EXPECT_GT(known, 30000);
    EXPECT_GT(narrow, known / 2);
    mpfr_clears(argument, exact, bound, static_cast<mpfr_ptr>(nullptr));
}

TEST(ArcCosReference, EnclosureHoldsMpfrsArcCos)
{
    ExpectEnclosureHoldsMpfr<double>();
    ExpectEnclosureHoldsMpfr<long double>();
}

template <class T>
void ExpectRoundingAsMpfrs()
{
    mpfr_t argument, rounded;
    mpfr_init2(argument, 64);
    mpfr_init2(rounded, SignificandBits<T>);
    int decided = 0, known = 0;
    for (const T x : HardArguments<T>())
        for (const TRounding mode :
             {TRounding::Nearest, TRounding::Down, TRounding::Up, TRounding::Zero}) {
            const TArcCosReference r = ReferenceArcCos(x, SignificandBits<T>, mode);
            if (!r.Enclosure.Known)
                continue;
            ++known;
            if (!r.Decided)
                continue;
            ++decided;
            mpfr_set_ld(argument, x, MPFR_RNDN);
            mpfr_acos(rounded, argument, MpfrMode(mode));
            ASSERT_EQ(r.Rounded, mpfr_get_ld(rounded, MPFR_RNDN))
                << std::hexfloat << static_cast<long double>(x) << " mode " << static_cast<int>(mode);
        }
    // An undecided rounding is one in 2^30 or so of these.
    EXPECT_EQ(decided, known);
    mpfr_clears(argument, rounded, static_cast<mpfr_ptr>(nullptr));
}

TEST(ArcCosReference, RoundsAsMpfrInEveryMode)
{
    ExpectRoundingAsMpfrs<double>();
    ExpectRoundingAsMpfrs<long double>();
}

// A planted enclosure on both sides of a midpoint (and of a number, for the
// directed modes) is undecided; one strictly inside an interval rounds.
TEST(ArcCosReference, UndecidedAcrossAMidpoint)
{
    TArcCosEnclosure e;
    e.Known = true;
    e.Exponent = 1;  // [1, 2), 53 bits: the midpoints are odd multiples of 2^202 units
    const std::uint64_t top = (std::uint64_t(1) << 63) | (std::uint64_t(5) << 11);  // a number of 53 bits
    // Lower just below the midpoint above it, Upper just above.
    std::memset(e.Lower, 0, sizeof e.Lower);
    std::memset(e.Upper, 0, sizeof e.Upper);
    e.Lower[3] = top | ((std::uint64_t(1) << 10) - 1);
    e.Lower[2] = ~std::uint64_t(0);
    e.Upper[3] = top | (std::uint64_t(1) << 10);
    e.Upper[0] = 1;
    long double rounded = 0;
    EXPECT_FALSE(RoundEnclosure(e, 53, TRounding::Nearest, rounded));
    // Both ends above the number: truncation decides, rounding up does not
    // reach past the next number.
    EXPECT_TRUE(RoundEnclosure(e, 53, TRounding::Down, rounded));
    EXPECT_EQ(rounded, std::ldexp(static_cast<long double>(top >> 11), -52));
    EXPECT_TRUE(RoundEnclosure(e, 53, TRounding::Up, rounded));
    EXPECT_EQ(rounded, std::ldexp(static_cast<long double>((top >> 11) + 1), -52));
    // An enclosure from the number itself up: undecided upward.
    std::memset(e.Lower, 0, sizeof e.Lower);
    e.Lower[3] = top;
    EXPECT_FALSE(RoundEnclosure(e, 53, TRounding::Up, rounded));
    EXPECT_TRUE(RoundEnclosure(e, 53, TRounding::Down, rounded));
    e.Known = false;
    EXPECT_FALSE(RoundEnclosure(e, 53, TRounding::Down, rounded));
}

// What the enclosure leaves open goes to MPFR: arguments within 2^-16 of
// +-1 (no enclosure) and a rounding the enclosure cannot decide give
// through Enclose what SetArgument gives, and so do all others, the errors
// of every result included.
template <class T>
void ExpectEncloseAsSetArgument()
{
    TExactArcCos<T> mpfr, fast;
    int passed = 0, results = 0;
    for (const T x : HardArguments<T>()) {
        if (!(std::fabs(x) <= 1))
            continue;
        mpfr.SetArgument(x);
        fast.Enclose(x);
        ASSERT_EQ(mpfr.CorrectlyRounded(), fast.CorrectlyRounded()) << std::hexfloat << static_cast<long double>(x);
        // The correctly rounded result, its neighbours, one far off and
        // one of the other sign.
        const T c = mpfr.CorrectlyRounded();
        for (const T y : {c, std::nextafter(c, T(0)), std::nextafter(c, T(4)), static_cast<T>(c * 1.5L), -c}) {
            const long double unrounded = static_cast<long double>(y) + std::ldexp(static_cast<long double>(y), -60);
            const TExactMeasure a = mpfr.Measure(y, unrounded), b = fast.Measure(y, unrounded);
            ASSERT_EQ(a.StoredUlps, b.StoredUlps) << std::hexfloat << static_cast<long double>(x);
            ASSERT_EQ(a.UnroundedUlps, b.UnroundedUlps) << std::hexfloat << static_cast<long double>(x);
            ASSERT_EQ(a.CorrectlyRounded, b.CorrectlyRounded);
            // The gates: no error is proven below itself, and most are
            // proven below a gate a little above them.
            // (Gates are doubles; an error beyond them is no case here.)
            if (a.StoredUlps > 0x1p1000L || a.UnroundedUlps > 0x1p1000L)
                continue;
            const auto down = [](long double v) {
                const double d = static_cast<double>(v);
                return d > v ? std::nextafter(d, 0.0) : d;
            };
            const double stored = down(a.StoredUlps), unroundedUlps = down(a.UnroundedUlps);
            const double storedGate = stored * (1 + 0x1p-20) + 0x1p-30;
            const double unroundedGate = unroundedUlps * (1 + 0x1p-20) + 0x1p-30;
            if (fast.BelowGates(y, unrounded, stored, unroundedGate))
                ADD_FAILURE() << "an error proven below itself at " << std::hexfloat << static_cast<long double>(x);
            if (fast.BelowGates(y, unrounded, storedGate, unroundedUlps))
                ADD_FAILURE() << "an error proven below itself at " << std::hexfloat << static_cast<long double>(x);
            // The stored error alone, beside an unrounded result in range.
            const TExactMeasure alone = mpfr.Measure(y, c);
            if (alone.StoredUlps <= 0x1p1000L &&
                fast.BelowGates(y, c, down(alone.StoredUlps), std::numeric_limits<double>::infinity()))
                ADD_FAILURE() << "a stored error proven below itself at " << std::hexfloat
                              << static_cast<long double>(x);
            ++results;
            passed += fast.BelowGates(y, unrounded, storedGate, unroundedGate) ? 1 : 0;
        }
    }
    EXPECT_GT(passed, results / 2);
}

TEST(ArcCosReference, EncloseMeasuresAsSetArgument)
{
    ExpectEncloseAsSetArgument<double>();
    ExpectEncloseAsSetArgument<long double>();
}

}  // namespace
