#include "accuracy/ExactMeasure.h"

#include "accuracy/ArcCosReference.h"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>

namespace accuracy {
namespace {

// Far beyond what any argument of the three formats needs to decide a
// rounding (the hardest cases known for arccos need about twice the
// format's precision plus a few dozen bits).
constexpr mpfr_prec_t ExactBits = 256;
// The working precision of the first evaluation: enough for the rounding
// of any but the rarest argument and, through the bounds on Exact it gives,
// for nearly every error (a few in a hundred need Exact itself), and short
// enough for MPFR's arctangent to cost half as much as at ExactBits.
constexpr mpfr_prec_t NearBits = 136;
static_assert(ExactBits == 4 * 64 && GMP_NUMB_BITS == 64 && NearBits <= ExactBits,
              "the significands are read as up to four 64-bit limbs");

template <class T>
constexpr long MinSubnormalExponent = TPrecisionTraits<T>::MinSubnormalExponent;

// A value of T's precision as a T: exact, since RoundedValue holds
// SignificandBits<T> and no arccos of [-1, 1] is subnormal.
template <class T>
T ToFormat(mpfr_ptr value)
{
    if constexpr (TPrecisionOf<T>::value == TPrecision::Single)
        return mpfr_get_flt(value, MPFR_RNDN);
    else if constexpr (TPrecisionOf<T>::value == TPrecision::Double)
        return mpfr_get_d(value, MPFR_RNDN);
    else
        return mpfr_get_ld(value, MPFR_RNDN);
}

using TLimbs = std::uint64_t[6];

// -1, 0 or 1 as a is below, equal to or above b.
int Compare(const TLimbs& a, const TLimbs& b)
{
    for (int i = 5; i >= 0; --i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// larger - smaller, which must not be negative.
void Subtract(const TLimbs& larger, const TLimbs& smaller, TLimbs& difference)
{
    bool borrow = false;
    for (int i = 0; i < 6; ++i) {
        const std::uint64_t partial = larger[i] - smaller[i];
        const bool under = larger[i] < smaller[i] || (borrow && partial == 0);
        difference[i] = partial - (borrow ? 1 : 0);
        borrow = under;
    }
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// 2^(p - 64), by which an error in ulps of 64 bits is one in ulps of p.
constexpr double UlpScale(int p)
{
    double scale = 1;
    for (int i = p; i < 64; ++i)
        scale /= 2;
    return scale;
}

// 2^k from its bits (ldexp costs more than a measure's arithmetic); k
// within the normal long doubles'.
long double PowerOfTwo(long k)
{
    const std::uint64_t one = std::uint64_t(1) << 63;
    const auto biased = static_cast<std::uint16_t>(16383 + k);
    long double value = 0;
    std::memcpy(&value, &one, sizeof one);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &biased, sizeof biased);
    return value;
}

// The significand of a regular MPFR number as an integer of 256 bits, its
// top bit set: MPFR keeps it in whole limbs, least significant first, the
// leading bit at the top of the last and the unused bits at the bottom 0,
// so the limbs of a precision up to 256 bits are that integer's top limbs.
void SignificandLimbs(mpfr_srcptr value, TLimbs& limbs)
{
    const auto* significand = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(value));
    const auto count = static_cast<int>((mpfr_get_prec(value) + 63) / 64);
    for (int i = 0; i < 6; ++i)
        limbs[i] = i >= 4 - count && i < 4 ? significand[i - (4 - count)] : 0;
}

// limbs + 2^k or limbs - 2^k, which must stay within 0 and 2^384.
void AddPowerOfTwo(TLimbs& limbs, int k, bool subtract)
{
    std::uint64_t carry = std::uint64_t(1) << (k % 64);
    for (int i = k / 64; i < 6 && carry != 0; ++i) {
        const std::uint64_t before = limbs[i];
        limbs[i] = subtract ? before - carry : before + carry;
        carry = (subtract ? before < carry : limbs[i] < before) ? 1 : 0;
    }
}

}  // namespace

template <class T>
TExactArcCos<T>::TExactArcCos(mpfr_rnd_t rounding) : Rounding(rounding)
{
    mpfr_init2(Argument, 64);
    mpfr_init2(Near, NearBits);
    mpfr_init2(Exact, ExactBits);
    mpfr_init2(Difference, ExactBits + 64);
    // At exactly the format's precision, so that the one rounding is MPFR's
    // correct one (no value of arccos on [-1, 1] is subnormal).
    mpfr_init2(RoundedValue, SignificandBits<T>);
}

template <class T>
TExactArcCos<T>::~TExactArcCos()
{
    mpfr_clears(Argument, Near, Exact, Difference, RoundedValue, static_cast<mpfr_ptr>(nullptr));
}

template <class T>
void TExactArcCos<T>::SetMpfrArgument()
{
    if (ArgumentSet)
        return;
    mpfr_set_ld(Argument, ArgumentValue, MPFR_RNDN);  // exact: 64 bits hold every T
    ArgumentSet = true;
}

template <class T>
void TExactArcCos<T>::Enclose(T x)
{
    const TArcCosEnclosure enclosure = EncloseArcCos(x);
    if (!enclosure.Known) {
        SetArgument(x);
        return;
    }
    ArgumentValue = x;
    ArgumentSet = false;
    ExactKnown = false;
    NearKnown = false;
    Enclosed = true;
    long double rounded;
    if (RoundEnclosure(enclosure, SignificandBits<T>, TRounding::Nearest, rounded)) {
        Rounded = static_cast<T>(rounded);  // exact: it has the format's bits
    } else {
        SetMpfrArgument();
        mpfr_acos(RoundedValue, Argument, MPFR_RNDN);
        Rounded = ToFormat<T>(RoundedValue);
    }
    // Lower <= Exact <= Upper with Exact's exponent: SetBounds's contract.
    std::memcpy(Lower, enclosure.Lower, sizeof Lower);
    std::memcpy(Upper, enclosure.Upper, sizeof Upper);
    ExponentOfExact = enclosure.Exponent;
    BoundsKnown = true;
    TopSignificand = enclosure.Lower[3];
    BinadeOfExact = static_cast<int>(ExponentOfExact - 1 + 16383);
    Fraction = static_cast<double>(enclosure.Lower[2] >> 11) * 0x1p-53;
    // Slack in units of 2^(e - 64), a power of two far within a double's range.
    const double slackUnits = static_cast<double>(enclosure.Slack * PowerOfTwo(64 - ExponentOfExact));
    Epsilon = 2 * (0x1p-52 + slackUnits);
}

// Whether |result - arccos(x)| / 2^(e - p), rounded to long double as
// Measure rounds it, is proven below gate, for a result in Exact's binade
// [2^(e-1), 2^e) (any other is left to Measure). In units of 2^(e - 64),
// result is its significand R, and arccos(x) = H + f + eps with H = Lower's
// top limb, f = the next limb / 2^64 less what Fraction drops (below
// 2^-53), and 0 <= eps <= 2^-53 + 2^-64 + the enclosure's width, all within
// Epsilon / 2 (Slack covers the width and the cut limbs). So the error is at
// most |D - f| + Epsilon / 2, D = R - H an integer, exact in a double below
// 2^53. As computed, t = |D - f| errs by 2^-53 relative and the sum t (1 +
// 2^-50) + Epsilon takes two roundings more: it stays above (|D - f| +
// Epsilon / 2) (1 + 2^-62), above the error rounded to 64 bits; the scaling
// by scale = 2^(p - 64) is exact. (The ulp is never the format's least here:
// arccos(x) is above 2^-8 wherever the enclosure is known.)
template <class T>
bool TExactArcCos<T>::BoundBelow(std::uint64_t significand, int binade, double scale, double gate) const
{
    if (binade != BinadeOfExact)
        return false;
    const auto difference = static_cast<std::int64_t>(significand - TopSignificand);
    if (difference >= (std::int64_t(1) << 53) || difference <= -(std::int64_t(1) << 53))
        return false;
    const double t = std::fabs(static_cast<double>(difference) - Fraction);
    const double bound = (t + t * 0x1p-50) + Epsilon;
    return bound * scale < gate;
}

}  // namespace accuracy
namespace accuracy {
namespace {

// The significand of 64 bits and biased exponent of a long double (a
// double's widened), the binade 0 for what no result near arccos(x) is: a
// negative number, 0, a subnormal, Inf or NaN.
void Decompose(double value, std::uint64_t& significand, int& binade)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    significand = ((bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52)) << 11;
    binade = (bits >> 63) != 0 || field == 0 || field == 0x7FF ? 0 : field - 1023 + 16383;
}

void Decompose(long double value, std::uint64_t& significand, int& binade)
{
    std::uint16_t signAndExponent;
    std::memcpy(&significand, &value, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, sizeof signAndExponent);
    binade = (signAndExponent & 0x8000) != 0 || (significand >> 63) == 0 ? 0 : signAndExponent & 0x7FFF;
}

}  // namespace

template <class T>
bool TExactArcCos<T>::BelowGates(T stored, long double unrounded, double storedGate, double unroundedGate) const
{
    if (!Enclosed)
        return false;
    std::uint64_t significand;
    int binade;
    Decompose(stored, significand, binade);
    // Extended's two errors are one when the bits are (Measure's rule): one
    // bound, below both gates.
    if (std::is_same_v<T, long double> && SameBits(stored, unrounded))
        return BoundBelow(significand, binade, 1.0, std::min(storedGate, unroundedGate));
    if (!BoundBelow(significand, binade, UlpScale(SignificandBits<T>), storedGate))
        return false;
    Decompose(unrounded, significand, binade);
    return BoundBelow(significand, binade, 1.0, unroundedGate);
}

template <class T>
void TExactArcCos<T>::SetArgument(T x)
{
    ArgumentValue = x;
    ArgumentSet = false;
    Enclosed = false;
    SetMpfrArgument();
    mpfr_acos(Near, Argument, MPFR_RNDN);
    NearKnown = true;
    ExactKnown = false;
    // Near is within half an ulp of arccos(x) at NearBits. When every
    // value within an ulp of it rounds toward zero to the same number of
    // p + 1 bits, arccos(x) and Near lie strictly inside one interval
    // between neighbours of p + 1 bits (Near on its lower end would let a
    // value just below round elsewhere), and the midpoints of p bits are
    // among those neighbours: both round to nearest alike, and Near rounded
    // is the correctly rounded arccos. arccos(x) itself is never such a
    // neighbour: it is transcendental but at x = 1, where it is 0, and
    // mpfr_can_round says no for 0, which goes the second evaluation's way,
    // as does the rare argument that needs more than NearBits bits. Either
    // way Rounded is arccos(x) correctly rounded, whatever NearBits is.
    //
    // A directed rounding has its boundaries at the numbers of p bits
    // themselves: when every value within an ulp of Near rounds toward zero
    // to the same p bits, no such number lies there, and Near rounds in
    // the mode as arccos(x) does (MPFR's own advice for a value that is
    // not exactly representable; arccos 1 = 0 goes the second way).
    const bool nearest = Rounding == MPFR_RNDN;
    if (mpfr_can_round(Near, NearBits, MPFR_RNDN, MPFR_RNDZ, SignificandBits<T> + (nearest ? 1 : 0)))
        mpfr_set(RoundedValue, Near, Rounding);
    else
        mpfr_acos(RoundedValue, Argument, Rounding);
    Rounded = ToFormat<T>(RoundedValue);
    SetBounds(Near, NearBits, false);
    if (!BoundsKnown)
        NeedExact();
}

template <class T>
void TExactArcCos<T>::NeedExact()
{
    if (ExactKnown)
        return;
    SetMpfrArgument();
    mpfr_acos(Exact, Argument, MPFR_RNDN);
    ExactKnown = true;
    SetBounds(Exact, ExactBits, true);
}

// Bounds on Exact in units of 2^(e - 256), e its exponent: from Exact
// itself both its significand, from Near = M 2^(e - NearBits) the
// neighbours (M - 1) and (M + 1) of NearBits bits. Near and Exact are
// arccos(x) correctly rounded, each within half its ulp, so Exact is less
// than one ulp of Near from Near: strictly between the neighbours. It has
// Near's exponent e when M - 1 is still in Near's binade, M above its
// lowest 2^(NearBits - 1): Exact lies above (M - 1) 2^(e - NearBits) >=
// 2^(e - 1) and below (M + 1) 2^(e - NearBits) <= 2^e. Near at the lowest
// significand, and 0 or NaN, leave the bounds to Exact.
template <class T>
void TExactArcCos<T>::SetBounds(mpfr_srcptr value, mpfr_prec_t bits, bool exact)
{
    BoundsKnown = mpfr_regular_p(value) != 0 && mpfr_sgn(value) > 0;
    if (!BoundsKnown)
        return;
    ExponentOfExact = static_cast<long>(mpfr_get_exp(value));
    SignificandLimbs(value, Lower);
    if (exact) {
        std::memcpy(Upper, Lower, sizeof Upper);
        return;
    }
    const TLimbs lowest = {0, 0, 0, std::uint64_t(1) << 63, 0, 0};
    if (Compare(Lower, lowest) == 0) {
        BoundsKnown = false;
        return;
    }
    std::memcpy(Upper, Lower, sizeof Upper);
    const int ulp = static_cast<int>(ExactBits - bits);
    AddPowerOfTwo(Lower, ulp, true);
    AddPowerOfTwo(Upper, ulp, false);
}

long double RoundLimbsToLongDouble(const std::uint64_t (&limbs)[6], long scale)
{
    int top = 5;
    while (top >= 0 && limbs[top] == 0)
        --top;
    if (top < 0)
        return 0.0L;
    // The 64 bits from the leading one, the next bit (half of the last of
    // them) and whether anything lies below it.
    const int lead = std::countl_zero(limbs[top]);
    const std::uint64_t below = top > 0 ? limbs[top - 1] : 0;
    std::uint64_t significand = lead == 0 ? limbs[top] : (limbs[top] << lead) | (below >> (64 - lead));
    const std::uint64_t rest = below << lead;
    bool sticky = (rest << 1) != 0;
    for (int i = top - 2; i >= 0; --i)
        sticky = sticky || limbs[i] != 0;
    long exponent = 64L * top - lead + scale;  // of the significand's last bit
    if ((rest >> 63) != 0 && (sticky || (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = std::uint64_t(1) << 63;
            ++exponent;
        }
    }
    // Built from its bits, not by x87 arithmetic, which the control word
    // the routines run under could trap or round.
    const auto biased = static_cast<std::uint16_t>(exponent + 63 + 16383);
    long double value = 0;
    std::memcpy(&value, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &biased, sizeof biased);
    return value;
}

// |result - Exact| / 2^(e - p), e = ExponentOfExact, as UlpErrorWithMpfr
// rounds it, for a positive normal result below 2^(e+61) whose last set bit
// is no finer than 2^(e-p-1), half an ulp of Exact's binade (every result
// of p bits from 2^(e-2) on). In units of 2^(e-256) the result is then an
// integer, R 2^(255-p) with R = result / 2^(e-p-1) below 2^(p+62), and
// Exact one of 256 bits, so their difference T is exact in six limbs and
// the error is T 2^(p-256), rounded once to long double.
// UlpErrorWithMpfr gives the same: result - Exact spans at most
// 61 + 256 bits, so its 320-bit Difference holds it exactly, the absolute
// value and the scaling by 2^-(e-p) are exact, and mpfr_get_ld rounds
// T 2^(p-256), a normal long double (2^-232 to 2^125), correctly to
// nearest.
// Where only the bounds on Exact are known, and the result lies on one side
// of both, T of Exact lies between the two bounds' T (|result - Exact|
// grows as Exact moves away from the result), and so does its rounding,
// which rounding keeps in order: when both bounds round alike, so does
// Exact. When they differ, or the result lies between them, the answer is
// no, and the caller computes Exact. Anything else (0, a negative or
// subnormal result, Inf, a result far from Exact) is left to MPFR.
template <class T>
bool TExactArcCos<T>::UlpErrorInIntegers(long double result, int p, long double& ulps) const
{
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, &result, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&result) + 8, sizeof signAndExponent);
    const long biased = signAndExponent & 0x7FFF;
    if ((signAndExponent & 0x8000) != 0 || biased == 0 || biased == 0x7FFF || (significand >> 63) == 0)
        return false;
    const long e = ExponentOfExact;
    const int trailing = std::countr_zero(significand);
    // result = odd 2^(biased - 16383 - 63 + trailing), in [2^(biased - 16383), 2^(biased - 16382)).
    const std::uint64_t odd = significand >> trailing;
    const long shift = (biased - 16383 - 63 + trailing) - (e - p - 1);
    if (shift < 0 || biased - 16383 > e + 60)
        return false;
    const unsigned __int128 r = static_cast<unsigned __int128>(odd) << shift;
    TLimbs a = {};
    const int place = 255 - p, limb = place / 64, bit = place % 64;
    const auto low = static_cast<std::uint64_t>(r), high = static_cast<std::uint64_t>(r >> 64);
    a[limb] = low << bit;
    a[limb + 1] = (bit == 0 ? 0 : low >> (64 - bit)) | (high << bit);
    a[limb + 2] = bit == 0 ? 0 : high >> (64 - bit);
    TLimbs near, far;
    if (Compare(a, Upper) >= 0) {
        Subtract(a, Upper, near);
        Subtract(a, Lower, far);
    } else if (Compare(a, Lower) <= 0) {
        Subtract(Lower, a, near);
        Subtract(Upper, a, far);
    } else {
        return false;
    }
    ulps = RoundLimbsToLongDouble(near, p - 256);
    return ExactKnown || SameBits(ulps, RoundLimbsToLongDouble(far, p - 256));
}

template <class T>
long double TExactArcCos<T>::UlpError(long double result, int p, long minExponent)
{
    long double ulps;
    for (;;) {
        if (BoundsKnown && ExponentOfExact - p >= minExponent && UlpErrorInIntegers(result, p, ulps))
            return ulps;
        if (ExactKnown)
            return UlpErrorWithMpfr(result, p, minExponent);
        // The enclosure's bounds, some 2^-100 apart, tell few errors to the
        // last bit: next the working precision's, as SetArgument has them,
        // which tell all but a few in a hundred, then the full ExactBits.
        if (!NearKnown) {
            SetMpfrArgument();
            mpfr_acos(Near, Argument, MPFR_RNDN);
            NearKnown = true;
            SetBounds(Near, NearBits, false);
            if (BoundsKnown)
                continue;
        }
        NeedExact();
    }
}

template <class T>
long double TExactArcCos<T>::UlpErrorWithMpfr(long double result, int p, long minExponent)
{
    NeedExact();
    if (std::isnan(result))
        return std::numeric_limits<long double>::infinity();
    long ulpExponent = minExponent;
    if (!mpfr_zero_p(Exact)) {
        // Exact = m 2^e with 0.5 <= m < 1: the binade [2^(e-1), 2^e).
        ulpExponent = std::max<long>(mpfr_get_exp(Exact) - p, minExponent);
    }
    mpfr_set_ld(Difference, result, MPFR_RNDN);
    mpfr_sub(Difference, Difference, Exact, MPFR_RNDN);
    mpfr_abs(Difference, Difference, MPFR_RNDN);
    mpfr_mul_2si(Difference, Difference, -ulpExponent, MPFR_RNDN);
    return mpfr_get_ld(Difference, MPFR_RNDN);
}

template <class T>
TExactMeasure TExactArcCos<T>::Measure(T stored, long double unrounded)
{
    TExactMeasure measure;
    measure.StoredUlps = UlpError(stored, SignificandBits<T>, MinSubnormalExponent<T>);
    // Extended keeps the result as returned: both errors are the one
    // measure of the same bits.
    if (std::is_same_v<T, long double> && SameBits(stored, unrounded))
        measure.UnroundedUlps = measure.StoredUlps;
    else
        measure.UnroundedUlps = UlpError(unrounded, 64, MinSubnormalExponent<long double>);
    measure.CorrectlyRounded = stored == Rounded;
    measure.WrongSide = OnWrongSide(Rounding, stored, Rounded);
    return measure;
}

template <class T>
TExactMeasure TExactArcCos<T>::MeasureWithMpfr(T stored, long double unrounded)
{
    TExactMeasure measure;
    measure.StoredUlps = UlpErrorWithMpfr(stored, SignificandBits<T>, MinSubnormalExponent<T>);
    measure.UnroundedUlps = UlpErrorWithMpfr(unrounded, 64, MinSubnormalExponent<long double>);
    measure.CorrectlyRounded = stored == Rounded;
    measure.WrongSide = OnWrongSide(Rounding, stored, Rounded);
    return measure;
}

template <class T>
TExactMeasure MeasureExactly(T x, T stored, long double unrounded, mpfr_rnd_t rounding)
{
    TExactArcCos<T> exact(rounding);
    exact.SetArgument(x);
    return exact.Measure(stored, unrounded);
}

template <class T>
T CorrectlyRoundedArcCos(T x, mpfr_rnd_t rounding)
{
    TExactArcCos<T> exact(rounding);
    exact.SetArgument(x);
    return exact.CorrectlyRounded();
}

namespace {

// One bound of |result - arccos(x)| / 2^ulpExponent as a decimal.
std::string DecimalText(mpfr_srcptr value, int decimals)
{
    // With a point under any locale, as the table's other numbers
    // (platform/CLocaleFormat.h).
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(c);
    char* text = nullptr;
    const int written = mpfr_asprintf(&text, "%.*RNf", decimals, value);
    uselocale(previous);
    if (written < 0)
        return std::string();
    std::string out(text);
    mpfr_free_str(text);
    return out;
}

// Digits before the point of a value at least 0.
int IntegerDigits(mpfr_srcptr value)
{
    if (mpfr_cmp_ui(value, 1) < 0)
        return 0;
    char* text = nullptr;
    if (mpfr_asprintf(&text, "%.0RZf", value) < 0)
        return 0;
    const int digits = static_cast<int>(std::strlen(text));
    mpfr_free_str(text);
    return digits;
}

}  // namespace

std::string UlpErrorDecimal(long double x, long double result, int p, long minExponent, int decimals)
{
    if (!std::isfinite(result))
        return "inf";
    // arccos(x) is transcendental but at x = 1, where it is 0: between
    // bounds from MPFR's directed roundings, which narrow as the precision
    // grows, the error is known to a decimal once both bounds round to it
    // alike (rounding to nearest keeps their order). An error that lies
    // between the bounds' binades, or whose sign the bounds leave open,
    // takes more bits the same way.
    mpfr_t argument, low, high, lower, upper, r;
    mpfr_init2(argument, 64);
    mpfr_init2(r, 64);
    mpfr_set_ld(argument, x, MPFR_RNDN);
    mpfr_set_ld(r, result, MPFR_RNDN);
    std::string text;
    for (mpfr_prec_t bits = 256; text.empty(); bits *= 2) {
        mpfr_inits2(bits, low, high, static_cast<mpfr_ptr>(nullptr));
        mpfr_inits2(bits + 128, lower, upper, static_cast<mpfr_ptr>(nullptr));
        mpfr_acos(low, argument, MPFR_RNDD);
        mpfr_acos(high, argument, MPFR_RNDU);
        long ulpExponent = minExponent;
        bool known = true;
        if (!mpfr_zero_p(high)) {
            known = !mpfr_zero_p(low) && mpfr_get_exp(low) == mpfr_get_exp(high);
            ulpExponent = std::max<long>(mpfr_get_exp(high) - p, minExponent);
        }
        // result - arccos(x) lies in [result - high, result - low].
        mpfr_sub(lower, r, high, MPFR_RNDD);
        mpfr_sub(upper, r, low, MPFR_RNDU);
        if (mpfr_sgn(lower) < 0 && mpfr_sgn(upper) > 0)
            known = false;
        else if (mpfr_sgn(upper) <= 0) {
            mpfr_neg(lower, lower, MPFR_RNDN);
            mpfr_neg(upper, upper, MPFR_RNDN);
            mpfr_swap(lower, upper);
        }
        mpfr_mul_2si(lower, lower, -ulpExponent, MPFR_RNDN);
        mpfr_mul_2si(upper, upper, -ulpExponent, MPFR_RNDN);
        if (known || bits >= 65536) {
            const int places = decimals >= 0 ? decimals : std::max(4, 20 - IntegerDigits(upper));
            const std::string below = DecimalText(lower, places), above = DecimalText(upper, places);
            if ((known && below == above) || bits >= 65536)
                text = above;
        }
        mpfr_clears(low, high, lower, upper, static_cast<mpfr_ptr>(nullptr));
    }
    mpfr_clears(argument, r, static_cast<mpfr_ptr>(nullptr));
    return text;
}

template class TExactArcCos<float>;
template class TExactArcCos<double>;
template class TExactArcCos<long double>;
template TExactMeasure MeasureExactly<float>(float, float, long double, mpfr_rnd_t);
template TExactMeasure MeasureExactly<double>(double, double, long double, mpfr_rnd_t);
template TExactMeasure MeasureExactly<long double>(long double, long double, long double, mpfr_rnd_t);
template float CorrectlyRoundedArcCos<float>(float, mpfr_rnd_t);
template double CorrectlyRoundedArcCos<double>(double, mpfr_rnd_t);
template long double CorrectlyRoundedArcCos<long double>(long double, mpfr_rnd_t);

}  // namespace accuracy
