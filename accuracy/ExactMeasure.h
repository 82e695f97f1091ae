#pragma once
// The correctly rounded reference: arccos from GNU MPFR, and the errors of a
// routine's result measured against it.
//
// An error in ulps is |result - exact| / ulp(exact), where ulp(exact) is the
// spacing of the precision's numbers in the binade of the exact value: for
// exact in [2^e, 2^(e+1)) it is 2^(e - p + 1) with p = 24, 53 or 64
// significant bits (never less than the precision's smallest subnormal; for
// an exact value of 0, at x = 1, it is that smallest subnormal). Measured so,
// a correctly rounded result is never more than 0.5 ulp away, also just above
// a power of two, where the numbers below have half the spacing.
#include "accuracy/Rounding.h"
#include "variants/PrecisionTraits.h"

#include <mpfr.h>

#include <cstdint>
#include <string>

namespace accuracy {

// Significant bits of the three stored formats.
template <class T>
constexpr int SignificandBits = TPrecisionTraits<T>::SignificandBits;

struct TExactMeasure {
    long double StoredUlps = 0;     // in ulps of T; +inf for a NaN result
    bool CorrectlyRounded = false;  // stored == arccos(x) rounded in T in the check's mode
    long double UnroundedUlps = 0;  // in ulps of a 64-bit significand
    // In a directed mode: stored lies on the side of arccos(x) that the
    // mode forbids (above it rounding down or toward zero, below it up).
    bool WrongSide = false;
};

// The exact arccos of one argument, measured against any number of results.
// One per thread: MPFR keeps its caches per thread, the object its numbers.
template <class T>
class TExactArcCos {
public:
    // The correct result is arccos(x) rounded by MPFR in `rounding`; the
    // errors do not depend on it.
    explicit TExactArcCos(mpfr_rnd_t rounding = MPFR_RNDN);
    ~TExactArcCos();
    TExactArcCos(const TExactArcCos&) = delete;
    TExactArcCos& operator=(const TExactArcCos&) = delete;

    void SetArgument(T x);
    // The same, the first evaluation ReferenceArcCos's enclosure of
    // ArcCosReference.h instead of MPFR's, where the enclosure is known
    // (SetArgument's way elsewhere): CorrectlyRounded() and Measure give
    // the same, bit for bit; MPFR runs only for a rounding the enclosure
    // cannot decide and for an error its bounds cannot.
    void Enclose(T x);
    // Whether both errors Measure would give, rounded as it rounds them,
    // are proven below their gates from the enclosure in long double
    // arithmetic, without computing them: a check passes over a result so
    // far below every figure it keeps. False when it cannot tell.
    bool BelowGates(T stored, long double unrounded, double storedGate, double unroundedGate) const;
    // stored is what a caller keeps in T, unrounded what the routine returned.
    TExactMeasure Measure(T stored, long double unrounded);
    T CorrectlyRounded() const { return Rounded; }

    // The same measure with MPFR's arithmetic throughout, which Measure
    // gives bit for bit with integer arithmetic where it can: the reference
    // its tests hold it to.
    TExactMeasure MeasureWithMpfr(T stored, long double unrounded);
    // Whether the argument's errors so far needed arccos at the full
    // ExactBits, beyond the working precision's bounds.
    bool ExactComputed() const { return ExactKnown; }

private:
    void NeedExact();
    void SetMpfrArgument();
    bool BoundBelow(std::uint64_t significand, int binade, double scale, double gate) const;
    void SetBounds(mpfr_srcptr value, mpfr_prec_t bits, bool exact);
    long double UlpError(long double result, int p, long minExponent);
    long double UlpErrorWithMpfr(long double result, int p, long minExponent);
    bool UlpErrorInIntegers(long double result, int p, long double& ulps) const;

    // Near is arccos(x) at a working precision, Exact at ExactBits, which
    // the errors are defined by; it is computed only when Near cannot tell.
    mpfr_t Argument, Near, Exact, Difference, RoundedValue;
    bool ExactKnown = false;
    bool NearKnown = false;
    // The argument, in Argument once ArgumentSet.
    long double ArgumentValue = 0;
    bool ArgumentSet = false;
    // From Enclose: what BoundBelow needs of the enclosure.
    bool Enclosed = false;
    std::uint64_t TopSignificand = 0;
    int BinadeOfExact = 0;  // biased, as a long double's
    double Fraction = 0, Epsilon = 0;
    // Exact lies in [Lower, Upper] 2^(ExponentOfExact - 256), integers of
    // six 64-bit limbs, least significant first; the two are equal once
    // Exact is known. BoundsKnown is false for 0 or NaN.
    std::uint64_t Lower[6] = {}, Upper[6] = {};
    long ExponentOfExact = 0;
    bool BoundsKnown = false;
    T Rounded = 0;
    mpfr_rnd_t Rounding = MPFR_RNDN;
};

// A non-negative integer of six 64-bit limbs (least significant first)
// times 2^scale, rounded to the nearest long double, ties to even, with
// integer operations alone: Measure's rounding of an error. The result must
// be 0 or a normal number.
long double RoundLimbsToLongDouble(const std::uint64_t (&limbs)[6], long scale);

// One measurement with a fresh TExactArcCos.
template <class T>
TExactMeasure MeasureExactly(T x, T stored, long double unrounded, mpfr_rnd_t rounding = MPFR_RNDN);

// The error of `result` at x, in ulps of p significant bits down to
// 2^minExponent (the stored result's: the precision's; the unrounded
// result's: 64 and Extended's), as Measure defines it, as a decimal
// correctly rounded from the exact error, not from its long double: an
// error of 2^53 ulps keeps but 11 bits of its fraction in a long double.
// `decimals` digits after the point, or with decimals < 0, 20 significant
// digits and never fewer than 4 decimals. "inf" for a result that is no
// finite number.
std::string UlpErrorDecimal(long double x, long double result, int p, long minExponent, int decimals);

// arccos(x) correctly rounded in T, to nearest unless told otherwise.
template <class T>
T CorrectlyRoundedArcCos(T x, mpfr_rnd_t rounding = MPFR_RNDN);

}  // namespace accuracy
