#include "accuracy/ExactMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace accuracy {
namespace {

// Far beyond what any argument of the three formats needs to decide a
// rounding (the hardest cases known for arccos need about twice the
// format's precision plus a few dozen bits).
constexpr mpfr_prec_t ExactBits = 256;

template <class T>
constexpr long MinSubnormalExponent = TPrecisionTraits<T>::MinSubnormalExponent;

// MPFR's correct rounding to nearest in T.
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

}  // namespace

template <class T>
TExactArcCos<T>::TExactArcCos()
{
    mpfr_init2(Argument, 64);
    mpfr_init2(Exact, ExactBits);
    mpfr_init2(Difference, ExactBits + 64);
    // At exactly the format's precision, so that the one rounding is MPFR's
    // correct one (no value of arccos on [-1, 1] is subnormal).
    mpfr_init2(RoundedValue, SignificandBits<T>);
}

template <class T>
TExactArcCos<T>::~TExactArcCos()
{
    mpfr_clears(Argument, Exact, Difference, RoundedValue, static_cast<mpfr_ptr>(nullptr));
}

template <class T>
void TExactArcCos<T>::SetArgument(T x)
{
    mpfr_set_ld(Argument, x, MPFR_RNDN);  // exact: 64 bits hold every T
    mpfr_acos(Exact, Argument, MPFR_RNDN);
    // Exact is within half an ulp of arccos(x) at ExactBits. When every
    // value within an ulp of it rounds toward zero to the same number of
    // p + 1 bits, arccos(x) and Exact lie strictly inside one interval
    // between neighbours of p + 1 bits (Exact on its lower end would let a
    // value just below round elsewhere), and the midpoints of p bits are
    // among those neighbours: both round to nearest alike, and Exact rounded
    // is the correctly rounded arccos. arccos(x) itself is never such a
    // neighbour: it is transcendental but at x = 1, where it is 0, and
    // mpfr_can_round says no for 0, which goes the second evaluation's way,
    // as does the rare argument that needs more than ExactBits bits.
    if (mpfr_can_round(Exact, ExactBits, MPFR_RNDN, MPFR_RNDZ, SignificandBits<T> + 1))
        mpfr_set(RoundedValue, Exact, MPFR_RNDN);
    else
        mpfr_acos(RoundedValue, Argument, MPFR_RNDN);
    Rounded = ToFormat<T>(RoundedValue);
}

template <class T>
long double TExactArcCos<T>::UlpError(long double result, int p, long minExponent)
{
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
    measure.UnroundedUlps = UlpError(unrounded, 64, MinSubnormalExponent<long double>);
    measure.CorrectlyRounded = stored == Rounded;
    return measure;
}

template <class T>
TExactMeasure MeasureExactly(T x, T stored, long double unrounded)
{
    TExactArcCos<T> exact;
    exact.SetArgument(x);
    return exact.Measure(stored, unrounded);
}

template <class T>
T CorrectlyRoundedArcCos(T x)
{
    TExactArcCos<T> exact;
    exact.SetArgument(x);
    return exact.CorrectlyRounded();
}

template class TExactArcCos<float>;
template class TExactArcCos<double>;
template class TExactArcCos<long double>;
template TExactMeasure MeasureExactly<float>(float, float, long double);
template TExactMeasure MeasureExactly<double>(double, double, long double);
template TExactMeasure MeasureExactly<long double>(long double, long double, long double);
template float CorrectlyRoundedArcCos<float>(float);
template double CorrectlyRoundedArcCos<double>(double);
template long double CorrectlyRoundedArcCos<long double>(long double);

}  // namespace accuracy
