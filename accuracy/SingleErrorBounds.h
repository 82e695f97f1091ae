#pragma once
// How far the exhaustive Single check's approximate errors may lie from the
// exact ones, and from the distances its gates compare: the bounds that the
// candidate lists and the profile's gates rest on, stated once here.
#include "accuracy/SingleBits.h"

#include <cmath>

namespace accuracy::single {

// The two errors tracked of each result. Margin: how far an approximate
// error may be from the exact one. Stored: the reference's 2^-100 is below
// 2^-65 ulp of a float result (every float arccos but arccos 1 is above
// 2^-12), the remainder is kept to 2^-65 ulp, and the subtraction and
// scaling add a relative 2^-64 each; MPFR's own figures are rounded to a
// relative 2^-64. Unrounded: those 2^-65 ulp of a float are 2^-25 ulp of a
// 64-bit significand.
//
// The fast path compares instead z, the distance of the result from the
// reference in the reference's own fixed point, in the error's unit: exact,
// in integers. The long double error a that the check would compute is
// within Slack + 2^-62 z of z (stored: the difference of two floats is
// exact, the remainder within 2^-65 and the last subtraction within a
// relative 2^-64, so a <= z (1 + 2^-64) + 2^-64; unrounded: y - rounded adds
// a relative 2^-64 of at most z + 2^39 and the remainder 2^-25, so
// a <= z (1 + 2^-62) + 2^-23), twice over. UnitBits: the error's unit is
// 2^-UnitBits ulp of a float.
struct TStoredError {
    static long double Margin(long double error) { return std::isinf(error) ? 0 : 0x1p-62L * (1 + error); }
    static constexpr long double Slack = 0x1p-62L;
    static constexpr int UnitBits = 0;
};
struct TUnroundedError {
    static long double Margin(long double error) { return std::isinf(error) ? 0 : 0x1p-23L + 0x1p-62L * error; }
    static constexpr long double Slack = 0x1p-22L;
    static constexpr int UnitBits = 40;
};

// The resolution of the gate on z: 2^-GateBits of the error's unit.
constexpr int GateBits = 40;

// The distance gate of a value G that an error must reach to change a
// figure: an error a < G holds for every z below (G - Slack) (1 - 2^-60)
// 2^GateBits, twice the room the rounding of the gate's long doubles needs.
// The candidate lists compute it so in long double; the profile's bins,
// which take only stored errors (Slack 2^-62), from G's bits: with
// F = floor(G 2^GateBits) the gate is above F - F 2^-60 - 2^-22 - 2^-60,
// so above F - (F >> 60) - 2.

// floor(value 2^GateBits) of a long double (0 for a negative one) from its bits, or
// less, so that a distance z below it is below the value's: 0 under 2^-104,
// beyond any fast path result's distance above 2^80.
inline TFixed ScaledDown(const TExtendedBits& bits)
{
    const int exponent = bits.SignAndExponent & 0x7FFF;
    const int shift = exponent - 16383 - 63 + GateBits;
    if ((bits.SignAndExponent & 0x8000) != 0 || bits.Significand == 0 || shift <= -64)
        return 0;
    if (exponent >= 16383 + 80)
        return ~(TKey(1) << 127);
    return shift >= 0 ? static_cast<TFixed>(bits.Significand) << shift
                      : static_cast<TFixed>(bits.Significand >> -shift);
}

}  // namespace accuracy::single
