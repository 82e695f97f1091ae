#pragma once
// The first reference of the Double and Extended checks: arccos(x) between
// two proven bounds, from integer arithmetic in tens of nanoseconds, where
// MPFR's arctangent takes microseconds. It decides the rounding of nearly
// every argument and, with ExactMeasure's integer errors, the error of most;
// MPFR decides the rest.
//
// The enclosure, [Lower, Upper] 2^(Exponent - 256) with arccos(x) in
// [2^(Exponent - 1), 2^Exponent) (MPFR's convention), holds arccos(x) for:
//
// * |x| < 2^-40: arccos(x) = pi/2 - x - r with r = arcsin(x) - x, of x's
//   sign. arcsin's series x + sum a_n x^(2n+1) has 0 < a_n <= 1/6, so
//   |r| <= |x|^3 / 6 / (1 - x^2) < |x|^3 / 5 < 2^(3E + 1) for |x| in
//   [2^E, 2^(E+1)). arccos(x) lies in [1, 2), Exponent 1, units 2^-255: pi/2
//   is taken from MPFR rounded down to an integer P of those units (within
//   one), x 2^255 is an integer for E >= -192 and below 1 in magnitude
//   otherwise, so with floor and ceiling of it and the ceiling of |r|'s
//   bound, 2^(3E + 256) units or 1, Lower and Upper hold arccos(x). Below
//   |x| = 2^-85 they are within three units: as tight as MPFR's 256 bits.
// * 2^-40 <= |x| and 1 - |x| >= 2^-16: TWideArcCos (WideArcCos.h), V with
//   |V - arccos(x) 2^124| <= FixedErrorBound = 2^24, which WideArcCos.h
//   proves; V - 2^24 and V + 2^24 shifted to the units of their binade, when
//   both share one (otherwise the enclosure is not known).
// * Elsewhere (1 - |x| < 2^-16, where arccos(x) is small and an absolute
//   bound says too little of it, |x| >= 1, NaN) it is not known: MPFR
//   decides.
#include "accuracy/Rounding.h"

#include <cstdint>

namespace accuracy {

struct TArcCosEnclosure {
    bool Known = false;
    long Exponent = 0;
    std::uint64_t Lower[6] = {}, Upper[6] = {};  // least significant limb first
    // A power of two above the enclosure's width plus what Lower's two
    // lowest limbs hold: arccos(x) lies within Slack above Lower's top two
    // limbs, the bound with which a check passes over a result far below
    // its figures.
    long double Slack = 0;
};

// The reference's answer for one argument, precision and rounding.
struct TArcCosReference {
    TArcCosEnclosure Enclosure;
    // The significant bits of arccos(x) the enclosure fixes (0 when not known).
    int Bits = 0;
    // Whether every value of the enclosure rounds to the same number of
    // `bits` significant bits in the mode: then Rounded is arccos(x) so
    // rounded; otherwise MPFR must round it.
    bool Decided = false;
    long double Rounded = 0;
};

// The one entry: arccos(x) for a Double or Extended x (any long double) and
// whether its rounding to `bits` (24, 53 or 64) in `mode` is decided.
TArcCosReference ReferenceArcCos(long double x, int bits, TRounding mode = TRounding::Nearest);

// The enclosure alone.
TArcCosEnclosure EncloseArcCos(long double x);

// The enclosure's rounding to `bits` in `mode`, when every value in it
// rounds alike (rounding is monotone, so both ends deciding alike is enough;
// no end is ever a tie that matters, as arccos(x) is irrational but at
// x = 1, which the enclosure never holds).
bool RoundEnclosure(const TArcCosEnclosure& enclosure, int bits, TRounding mode, long double& rounded);

}  // namespace accuracy
