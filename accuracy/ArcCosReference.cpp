#include "accuracy/ArcCosReference.h"

#include "accuracy/WideArcCos.h"

#include <mpfr.h>

#include <bit>
#include <cstring>

namespace accuracy {
namespace {

using TLimbs = std::uint64_t[6];
using TUnsigned = unsigned __int128;

// pi/2 2^255 rounded down, from MPFR once.
struct THalfPi {
    TLimbs Limbs = {};
    THalfPi()
    {
        mpfr_t value, high, rest;
        mpfr_inits2(384, value, high, rest, static_cast<mpfr_ptr>(nullptr));
        mpfr_const_pi(value, MPFR_RNDD);
        mpfr_mul_2si(value, value, 254, MPFR_RNDD);  // exact
        mpfr_floor(value, value);
        for (int i = 0; i < 6; ++i) {
            // value mod 2^64, a difference of exact values, then value / 2^64.
            mpfr_div_2ui(high, value, 64, MPFR_RNDN);
            mpfr_floor(high, high);
            mpfr_mul_2ui(rest, high, 64, MPFR_RNDN);
            mpfr_sub(rest, value, rest, MPFR_RNDN);
            Limbs[i] = mpfr_get_ui(rest, MPFR_RNDN);
            mpfr_swap(value, high);
        }
        mpfr_clears(value, high, rest, static_cast<mpfr_ptr>(nullptr));
    }
};

const TLimbs& HalfPiLimbs()
{
    static const THalfPi halfPi;
    return halfPi.Limbs;
}

void AddLimbs(TLimbs& a, const TLimbs& b)
{
    unsigned carry = 0;
    for (int i = 0; i < 6; ++i) {
        const TUnsigned sum = static_cast<TUnsigned>(a[i]) + b[i] + carry;
        a[i] = static_cast<std::uint64_t>(sum);
        carry = static_cast<unsigned>(sum >> 64);
    }
}

void SubtractLimbs(TLimbs& a, const TLimbs& b)
{
    unsigned borrow = 0;
    for (int i = 0; i < 6; ++i) {
        const TUnsigned difference = static_cast<TUnsigned>(a[i]) - b[i] - borrow;
        a[i] = static_cast<std::uint64_t>(difference);
        borrow = static_cast<unsigned>(difference >> 64) & 1;
    }
}

// v 2^shift in six limbs; v 2^shift must be below 2^384.
void ShiftedLimbs(TUnsigned v, int shift, TLimbs& limbs)
{
    std::memset(limbs, 0, sizeof limbs);
    const int word = shift / 64, bit = shift % 64;
    const auto low = static_cast<std::uint64_t>(v), high = static_cast<std::uint64_t>(v >> 64);
    const std::uint64_t parts[3] = {low << bit, bit == 0 ? high : (high << bit) | (low >> (64 - bit)),
                                    bit == 0 ? 0 : high >> (64 - bit)};
    for (int i = 0; i < 3; ++i)
        if (word + i < 6)
            limbs[word + i] = parts[i];
}

void PowerOfTwoLimbs(int k, TLimbs& limbs)
{
    std::memset(limbs, 0, sizeof limbs);
    limbs[k / 64] = std::uint64_t(1) << (k % 64);
}

// Bits up to the highest set one (0 for 0).
int BitLength(const TLimbs& limbs)
{
    for (int i = 5; i >= 0; --i)
        if (limbs[i] != 0)
            return 64 * i + 64 - std::countl_zero(limbs[i]);
    return 0;
}

// significand 2^exponent, built from its bits (not by x87 arithmetic, which
// the routines' control word could trap or round); significand != 0, the
// result normal.
long double FromBits(std::uint64_t significand, long exponent)
{
    const int lead = std::countl_zero(significand);
    significand <<= lead;
    const auto biased = static_cast<std::uint16_t>(exponent - lead + 63 + 16383);
    long double value = 0;
    std::memcpy(&value, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &biased, sizeof biased);
    return value;
}

// Slack from the bounds, whose distance is below 2^widthBits units: Lower
// with its two lowest limbs cut off is less than 2^(Exponent - 128) below
// it, and the enclosure is narrower than 2^(widthBits + Exponent - 256);
// Slack is twice the larger of the two.
void Finish(TArcCosEnclosure& e, int widthBits)
{
    const long widthExponent = widthBits + e.Exponent - 256;
    const long cut = e.Exponent - 128;
    e.Slack = FromBits(1, (widthExponent > cut ? widthExponent : cut) + 1);
}

// The rounding of one end, Limbs 2^(exponent - 256) in [2^(exponent-1),
// 2^exponent), to `bits` significant bits: the significand (2^bits when it
// carried into the next binade).
TUnsigned RoundEnd(const TLimbs& limbs, int bits, TRounding mode)
{
    const int dropped = 64 - bits;  // of the top limb
    const TUnsigned kept = limbs[3] >> dropped;
    bool half, sticky;
    if (dropped == 0) {
        half = (limbs[2] >> 63) != 0;
        sticky = (limbs[2] << 1) != 0 || limbs[1] != 0 || limbs[0] != 0;
    } else {
        half = ((limbs[3] >> (dropped - 1)) & 1) != 0;
        sticky = (limbs[3] & ((std::uint64_t(1) << (dropped - 1)) - 1)) != 0 || limbs[2] != 0 || limbs[1] != 0 ||
                 limbs[0] != 0;
    }
    bool up = false;
    switch (mode) {
    case TRounding::Nearest:
        up = half && (sticky || (kept & 1) != 0);
        break;
    case TRounding::Up:
        up = half || sticky;
        break;
    case TRounding::Down:
    case TRounding::Zero:  // arccos is never negative
        up = false;
        break;
    }
    return kept + (up ? 1 : 0);
}

}  // namespace

TArcCosEnclosure EncloseArcCos(long double x)
{
    TArcCosEnclosure e;
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signAndExponent);
    const bool negative = (signAndExponent & 0x8000) != 0;
    const int biased = signAndExponent & 0x7FFF;
    const bool normal = (significand >> 63) != 0;
    if ((biased != 0 && !normal) || (biased == 0 && normal))
        return e;  // no number of the formats
    // |x| = significand 2^(exponent - 63), in [2^exponent, 2^(exponent+1)) when normal.
    const int exponent = biased == 0 ? -16382 : biased - 16383;
    if (biased == 0 || exponent < -40) {
        e.Exponent = 1;
        TLimbs floorX = {}, ceilX = {}, r;
        if (significand != 0) {
            const int shift = exponent + 192;  // x 2^255 = significand 2^shift
            if (shift >= 0) {
                ShiftedLimbs(significand, shift, floorX);
                std::memcpy(ceilX, floorX, sizeof ceilX);
            } else {
                floorX[0] = shift > -64 ? significand >> -shift : 0;
                const bool fraction = shift > -64 ? (significand << (64 + shift)) != 0 : true;
                ceilX[0] = floorX[0] + (fraction ? 1 : 0);  // below 2^64: shift < 0
            }
        }
        // |r| < 2^(3 exponent + 1) = 2^(3 exponent + 256) units; a subnormal's
        // exponent field understates it by nothing that matters, 1 unit is far above.
        const int rBits = normal ? 3 * exponent + 256 : 0;
        PowerOfTwoLimbs(rBits > 0 ? rBits : 0, r);
        TLimbs one;
        PowerOfTwoLimbs(0, one);
        std::memcpy(e.Lower, HalfPiLimbs(), sizeof e.Lower);
        std::memcpy(e.Upper, HalfPiLimbs(), sizeof e.Upper);
        AddLimbs(e.Upper, one);
        if (!negative) {
            SubtractLimbs(e.Lower, ceilX);
            SubtractLimbs(e.Lower, r);
            SubtractLimbs(e.Upper, floorX);
        } else {
            AddLimbs(e.Lower, floorX);
            AddLimbs(e.Upper, ceilX);
            AddLimbs(e.Upper, r);
        }
        e.Known = true;
        // Upper - Lower = 1 + (ceil - floor) + the bound of |r|, at most 3
        // or 2^rBits + 2.
        Finish(e, (rBits > 1 ? rBits : 1) + 1);
        return e;
    }
    TFixed value;
    if (!TWideArcCos::Instance()(x, value))
        return e;
    const auto low = static_cast<TUnsigned>(value - FixedErrorBound);
    const auto high = static_cast<TUnsigned>(value + FixedErrorBound);
    const auto bitLength = [](TUnsigned v) {
        const auto top = static_cast<std::uint64_t>(v >> 64);
        return top != 0 ? 128 - std::countl_zero(top) : 64 - std::countl_zero(static_cast<std::uint64_t>(v));
    };
    const int n = bitLength(low);
    if (n != bitLength(high))
        return e;  // the bounds straddle a power of two
    e.Exponent = n - FixedFractionBits;
    ShiftedLimbs(low, 256 - n, e.Lower);
    ShiftedLimbs(high, 256 - n, e.Upper);
    e.Known = true;
    // Upper - Lower = 2 FixedErrorBound 2^(256 - n) = 2^(25 + 256 - n).
    Finish(e, 25 + 256 - n + 1);
    return e;
}

bool RoundEnclosure(const TArcCosEnclosure& enclosure, int bits, TRounding mode, long double& rounded)
{
    if (!enclosure.Known)
        return false;
    const TUnsigned low = RoundEnd(enclosure.Lower, bits, mode);
    if (low != RoundEnd(enclosure.Upper, bits, mode))
        return false;
    rounded = (low >> bits) != 0 ? FromBits(1, enclosure.Exponent)
                                 : FromBits(static_cast<std::uint64_t>(low), enclosure.Exponent - bits);
    return true;
}

TArcCosReference ReferenceArcCos(long double x, int bits, TRounding mode)
{
    TArcCosReference reference;
    reference.Enclosure = EncloseArcCos(x);
    if (!reference.Enclosure.Known)
        return reference;
    TLimbs width;
    std::memcpy(width, reference.Enclosure.Upper, sizeof width);
    SubtractLimbs(width, reference.Enclosure.Lower);
    reference.Bits = 256 - BitLength(width);
    reference.Decided = RoundEnclosure(reference.Enclosure, bits, mode, reference.Rounded);
    return reference;
}

}  // namespace accuracy
