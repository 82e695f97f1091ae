#pragma once
// The reference of one argument rounded to the float grid in integers, and
// the errors of a result against it: the rounding is decided wherever no
// midpoint lies within FixedErrorBound of the reference.
#include "accuracy/FixedArcCos.h"
#include "accuracy/SingleBits.h"

#include <cmath>
#include <cstdint>

namespace accuracy::single {

// Whether the fast path takes a routine's result: in [2^-20, 4), where
// every arccos of a float but arccos 1 (in [2^-12, pi]) and every sane
// routine's result lies. It reads it from its bits into the reference's
// fixed point, with the float a caller stores: exact, and no x87
// instruction beside the routine's own. Any other result goes the long
// double way.
inline bool TakenByFastPath(const TExtendedBits& bits)
{
    const int exponent = bits.SignAndExponent;  // positive: no sign bit
    return exponent >= 16383 - 20 && exponent <= 16383 + 1 && (bits.Significand >> 63) != 0;
}

// Everything below arccos of the float next to 1 (about 2^-11.5): only
// arccos 1 = 0 falls under it, and MPFR judges that.
constexpr TFixed SmallestFastReference = TFixed(1) << (FixedFractionBits - 20);

// The reference rounded to the float grid, in integers: what RoundReference
// gives, before its long doubles.
struct TIntegerRounding {
    bool Decided = false;
    int Shift = 0;         // the float ulp of the exact value, 2^Shift in fixed point
    TFixed Remainder = 0;  // reference - Rounded, in [-2^(Shift-1), 2^(Shift-1))
    std::uint32_t RoundedBits = 0;
};

inline TIntegerRounding RoundInIntegers(TFixed reference)
{
    TIntegerRounding result;
    if (reference < SmallestFastReference)
        return result;
    // Within the bound of the reference the binade must be one, so that the
    // float spacing there is the exact value's ulp.
    const int top = TopBit(reference);
    if (((reference - FixedErrorBound) >> top) != 1 || ((reference + FixedErrorBound) >> top) != 1)
        return result;
    // The floats in [2^top, 2^(top+1)) (in fixed point) are the multiples of
    // 2^(top - 23); the one nearest the reference is its nearest multiple,
    // 2^(top+1) included. The exact value is never on a midpoint (arccos of a
    // float other than 1 is transcendental), so when no midpoint lies within
    // the bound of the reference, the nearest float to the reference is the
    // nearest to the exact value.
    const int shift = top - 23;
    const TFixed half = TFixed(1) << (shift - 1);
    const TFixed multiple = (reference + half) >> shift;
    const TFixed remainder = reference - (multiple << shift);  // in [-half, half)
    const TFixed distance = half - (remainder < 0 ? -remainder : remainder);
    if (distance <= FixedErrorBound)
        return result;
    result.Decided = true;
    result.Shift = shift;
    result.Remainder = remainder;
    // The multiple, from 2^23 up to 2^24 (the next binade's first float,
    // which the carry into the exponent field makes), is the significand of
    // a normal float.
    result.RoundedBits = (static_cast<std::uint32_t>(shift - FixedFractionBits + 23 + 127) << 23) +
                         static_cast<std::uint32_t>(multiple - (TFixed(1) << 23));
    return result;
}

// The reference rounded down (or up) to the float grid in integers, for the
// directed modes: the bits of the float, or nothing where a float lies
// within FixedErrorBound of the reference. The exact value lies within the
// bound of the reference; where no float lies in [R - bound, R + bound]
// and that interval is in one binade, the whole interval, the exact value
// with it, lies strictly between the same two neighbouring floats of that
// binade's spacing, so the float below the reference is the float below
// the exact value and the next one is the one above. Unlike nearest, the
// boundaries here are the floats themselves; no arccos of a float but
// arccos 1 = 0 (below SmallestFastReference, MPFR's) is one.
inline bool DirectedInIntegers(TFixed reference, bool up, std::uint32_t& bits)
{
    if (reference < SmallestFastReference)
        return false;
    const int top = TopBit(reference);
    if (((reference - FixedErrorBound) >> top) != 1 || ((reference + FixedErrorBound) >> top) != 1)
        return false;
    const int shift = top - 23;
    const TFixed below = reference >> shift;                // in [2^23, 2^24)
    const TFixed remainder = reference - (below << shift);  // in [0, 2^shift)
    if (remainder <= FixedErrorBound || (TFixed(1) << shift) - remainder <= FixedErrorBound)
        return false;
    // Up to 2^24, the next binade's first float, as RoundInIntegers makes it.
    const TFixed multiple = below + (up ? 1 : 0);
    bits = (static_cast<std::uint32_t>(shift - FixedFractionBits + 23 + 127) << 23) +
           static_cast<std::uint32_t>(multiple - (TFixed(1) << 23));
    return true;
}

// The rounded reference of one argument, as the routines' errors are
// computed from it: (result - exact) / ulp = (result - Rounded) / ulp -
// Remainder, where result - Rounded is exact in long double for any result
// within a factor 2 of it and correct to a relative 2^-64 beyond. Its long
// doubles are made only for the few results whose errors are computed.
class TReferenceUlps {
public:
    TReferenceUlps(TFixed reference, const TIntegerRounding& rounding) : Reference(reference), Rounding(rounding) {}

    TExtendedBits RemainderBits() const
    {
        const TKey word = RemainderWord();
        return {static_cast<std::uint64_t>(word), static_cast<std::uint16_t>(word >> 64)};
    }
    bool HaveRemainder() const { return HaveRemainder_; }
    // Of |Remainder|: the stored error of a correctly rounded result.
    TKey RemainderKey() const { return RemainderWord() & ~(TKey(0x8000) << 64); }
    long double Remainder() const { return FromBits(RemainderBits().Significand, RemainderBits().SignAndExponent); }
    float Rounded() const { return std::bit_cast<float>(Rounding.RoundedBits); }
    int UlpExponent() const { return Rounding.Shift - FixedFractionBits; }

    long double StoredUlps(float stored) const
    {
        const long double rounded = Rounded();
        return std::fabs((stored - rounded) * PowerOfTwo(-UlpExponent()) - Remainder());
    }
    long double UnroundedUlps(long double y) const
    {
        const long double rounded = Rounded();
        return std::fabs((y - rounded) * PowerOfTwo(40 - UlpExponent()) - Remainder() * 0x1p40L);
    }

    const TFixed Reference;
    const TIntegerRounding& Rounding;

    // Remainder's sign and exponent above its significand, kept in two
    // 64-bit halves: read back soon after, a 16-bit field just stored would
    // stall the wider load the compiler makes of it.
    TKey RemainderWord() const
    {
        if (!HaveRemainder_) {
            const TExtendedBits bits = ScaledExtended(Rounding.Remainder, -Rounding.Shift);
            RemainderWord_ = (TKey(bits.SignAndExponent) << 64) | bits.Significand;
            HaveRemainder_ = true;
        }
        return RemainderWord_;
    }

private:
    mutable bool HaveRemainder_ = false;
    mutable TKey RemainderWord_ = 0;
};

// A 64-bit significand rounded to a float's 24 bits, to nearest (ties to
// even) as the x87 stores it: up to 2^24, the next binade's first float,
// which the carry into the exponent field makes.
inline std::uint64_t StoredSignificand(std::uint64_t significand)
{
    constexpr std::uint64_t half = std::uint64_t(1) << 39;
    const std::uint64_t kept = significand >> 40;
    const std::uint64_t rest = significand & (2 * half - 1);
    return kept + (rest > half || (rest == half && (kept & 1) != 0) ? 1 : 0);
}

// Most results lie in the reference's binade: their floats then lie there
// too (or at the next binade's first float), and the gates TallyFast tests
// take a few integer operations on 64 and 128 bits for them, with no shift
// by a variable count, once the reference is shifted into place here.
//
// The lists' distances z are bounded so: with s = top - 63 the place of a
// 64-bit significand's last bit there, R = Top 2^s + r (0 <= r < 2^s) and
// R = Fine 2^(s-40) + r' (0 <= r' < 2^(s-40)). A value v 2^s is then less
// than (|v - Top| + 1) 2^s from R, so the stored error's z, in units of 2^s,
// is at most |v - Top|; the unrounded error's z, in units of 2^(s-40), is at
// most |v 2^40 - Fine|. Both v and Top lie in [2^63, 2^64] (the float
// rounded up to 2^24 included), so |v - Top| is their difference modulo
// 2^64 taken as a signed one.
struct TReferenceBinade {
    bool Valid = false;
    std::uint16_t Exponent = 0;       // of a long double in the reference's binade
    std::uint32_t FloatExponent = 0;  // the float exponent field of that binade
    std::uint64_t Rounded = 0;        // the rounded reference's significand there, up to 2^24
    std::uint64_t Top = 0;
    TFixed Fine = 0;
};

inline TReferenceBinade ReferenceBinadeOf(TFixed reference, const TIntegerRounding& rounding)
{
    TReferenceBinade binade;
    if (!rounding.Decided)
        return binade;
    const int top = rounding.Shift + 23;
    binade.Valid = true;
    binade.Exponent = static_cast<std::uint16_t>(16383 + top - FixedFractionBits);
    binade.FloatExponent = static_cast<std::uint32_t>(top - FixedFractionBits + 127);
    // The carry of 2^24 into the exponent field undone.
    binade.Rounded = rounding.RoundedBits - (binade.FloatExponent << 23) + (std::uint64_t(1) << 23);
    binade.Top = static_cast<std::uint64_t>(reference >> (top - 63));
    binade.Fine = reference >> (top - 63 - 40);
    return binade;
}

// The key of the unrounded error of a result in the reference's binade, in
// integers, as UnroundedUlps computes it under the program's control word
// (64-bit significands, to nearest): there y - rounded is exact (the two
// lie within a factor 2), and scaled by 2^(40 - UlpExponent) it is the
// integer a = significand - Rounded 2^40; Remainder 2^40 is exact; the one
// rounding is that of their difference, whose exact value fits 128 bits
// unless Remainder is tiny beside a. False then.
inline bool UnroundedKeyInIntegers(std::int64_t a, TExtendedBits remainder, TKey& key)
{
    const std::uint64_t magnitude = a < 0 ? -static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    if (remainder.Significand == 0) {
        key = ScaledKey(magnitude, 0);
        return true;
    }
    // Remainder 2^40 = significand 2^-fraction; |Remainder| < 1/2 makes
    // the fraction at least 24.
    const int fraction = 16383 + 63 - 40 - (remainder.SignAndExponent & 0x7FFF);
    if (fraction > 126 - (64 - std::countl_zero(magnitude)))
        return false;
    // |a 2^fraction - Remainder 2^40 2^fraction|, the second term the
    // signed significand: a sum of magnitudes where the two have opposite
    // signs, a difference where they share one.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(magnitude) << fraction;
    const unsigned __int128 r = remainder.Significand;
    const bool sameSign = (a < 0) == ((remainder.SignAndExponent & 0x8000) != 0);
    key = ScaledKey(!sameSign ? scaled + r : scaled >= r ? scaled - r : r - scaled, -fraction);
    return true;
}

}  // namespace accuracy::single
