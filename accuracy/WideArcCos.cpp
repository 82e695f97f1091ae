/*
 * Computes arccos in 128-bit fixed point from precomputed polynomials, one for each small segment
 * of the argument range. The constructor fills three tables: the centre, and the approaches to 1
 * and to -1, where segments shrink with the distance to the end. A call takes the argument apart
 * into its bits, picks the segment with integer operations, and evaluates its polynomial with
 * MulScaled. The constants that lay out the tables also drive the index arithmetic, so they must
 * change together.
 */
#include "accuracy/WideArcCos.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace accuracy {
namespace {

constexpr int CentralSegments = 512;  // width 2^-9, h = 2^-10
constexpr int CentralHalfWidthExponent = -10;
constexpr int BinadeSegments = 64;  // h = 2^(e - 7)
constexpr int BinadeIndexBits = 6;  // 2^6 = BinadeSegments
constexpr int BinadeShift = 7;
constexpr int NearBinades = 15;  // 1 - |x| in [2^-16, 2^-1)

// a t / 2^126 truncated toward zero, |a| < 2^126, |t| <= 2^126: the
// 252-bit product of the magnitudes from four 64 x 64-bit multiplications.
inline TFixed MulScaled(TFixed a, TFixed t)
{
    using TUnsigned = unsigned __int128;
    // The sign is split off so that dropping low bits truncates toward zero for both signs.
    // Negating after the cast to unsigned avoids signed overflow.
    const bool negative = (a < 0) != (t < 0);
    const TUnsigned ua = a < 0 ? -static_cast<TUnsigned>(a) : static_cast<TUnsigned>(a);
    const TUnsigned ut = t < 0 ? -static_cast<TUnsigned>(t) : static_cast<TUnsigned>(t);
    const auto aLow = static_cast<std::uint64_t>(ua), aHigh = static_cast<std::uint64_t>(ua >> 64);
    const auto tLow = static_cast<std::uint64_t>(ut), tHigh = static_cast<std::uint64_t>(ut >> 64);
    const TUnsigned low = static_cast<TUnsigned>(aLow) * tLow;
    const TUnsigned cross1 = static_cast<TUnsigned>(aHigh) * tLow;
    const TUnsigned cross2 = static_cast<TUnsigned>(aLow) * tHigh;
    // Three terms below 2^64 sum without overflow; the carry above bit 63 goes into top.
    const TUnsigned middle = (low >> 64) + static_cast<std::uint64_t>(cross1) + static_cast<std::uint64_t>(cross2);
    const TUnsigned top = static_cast<TUnsigned>(aHigh) * tHigh + (cross1 >> 64) + (cross2 >> 64) + (middle >> 64);
    // product >> 126 = top 2^2 + the two highest bits of middle's low limb; below 2^126.
    const auto magnitude = static_cast<TFixed>((top << 2) | (static_cast<std::uint64_t>(middle) >> 62));
    return negative ? -magnitude : magnitude;
}

}  // namespace

const TWideArcCos& TWideArcCos::Instance()
{
    // A function-local static is initialised once even when several threads arrive together.
    static const TWideArcCos instance;
    return instance;
}

TWideArcCos::TWideArcCos()
{
    auto makeSegment = [](long double centre, int halfWidthExponent) {
        TSegment segment{};
        segment.Centre = static_cast<std::int64_t>(std::ldexp(centre, 63));  // exact
        // t 2^126 = (x - x0) 2^127 / 2 / h
        segment.Shift = -1 - halfWidthExponent;
        ArcCosSegmentCoefficients(centre, halfWidthExponent, Terms, segment.B);
        return segment;
    };
    // The centres are odd multiples of h above -1/2: -0.5 + 2^-10 first, 0.5 - 2^-10 last.
    for (int i = 0; i < CentralSegments; ++i)
        Central.push_back(
            makeSegment(-0.5L + std::ldexp(2 * i + 1, CentralHalfWidthExponent), CentralHalfWidthExponent));
    // The push order, binade by binade, is the layout the index in operator() assumes.
    for (int b = 0; b < NearBinades; ++b) {
        const int e = -16 + b;  // 1 - |x| in [2^e, 2^(e+1))
        for (int s = 0; s < BinadeSegments; ++s) {
            const long double t0 = std::ldexp(1.0L, e) * (1 + std::ldexp(2 * s + 1, -BinadeShift));
            NearOne.push_back(makeSegment(1 - t0, e - BinadeShift));
            NearMinusOne.push_back(makeSegment(-1 + t0, e - BinadeShift));
        }
    }
}

bool TWideArcCos::operator()(long double x, TFixed& value) const
{
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signAndExponent);
    const bool negative = (signAndExponent & 0x8000) != 0;
    // |x| = significand 2^(exponent - 63), in [2^exponent, 2^(exponent+1)).
    const int exponent = (signAndExponent & 0x7FFF) - 16383;
    // The exponent test also rejects zero, infinities and NaNs, and the last test rejects
    // encodings without the leading integer bit. On false, value is left untouched.
    if (exponent < -40 || exponent > -1 || (significand >> 63) == 0)
        return false;
    // x 2^127, below 2^127 in magnitude.
    const auto magnitude = static_cast<TFixed>(static_cast<unsigned __int128>(significand) << (exponent + 64));
    const TFixed scaled = negative ? -magnitude : magnitude;
    const TSegment* segment;
    if (exponent < -1 || significand == std::uint64_t(1) << 63) {  // |x| <= 1/2
        // (x + 1/2) 2^9, from (x + 1/2) 2^127, which reaches 2^127 at x = 1/2: unsigned.
        auto index = static_cast<int>(
            (static_cast<unsigned __int128>(scaled) + (static_cast<unsigned __int128>(1) << 126)) >> 118);
        // Only x = 1/2 gives 512; it is the right end of the last segment, where t = 1.
        if (index == CentralSegments)
            index = CentralSegments - 1;
        segment = &Central[index];
    } else {
        // 1 - |x| = distance 2^-64, exact, in [2^e, 2^(e+1)).
        const std::uint64_t distance = std::uint64_t(0) - significand;
        const int lead = 63 - std::countl_zero(distance);
        const int e = lead - 64;
        if (e < -16)
            return false;
        // For x = 0.625, distance is 1.5 * 2^62, so lead = 62 and e = -2; the six bits below the
        // leading one are 32, and the index is 14 * 64 + 32 = 928.
        const int index =
            (e + 16) * BinadeSegments + static_cast<int>((distance >> (lead - BinadeIndexBits)) & (BinadeSegments - 1));
        segment = negative ? &NearMinusOne[index] : &NearOne[index];
    }
    // t 2^126 = (x - x0) 2^127 / (2h), |t| <= 1: exact, see the header.
    const TFixed t = (scaled - (static_cast<TFixed>(segment->Centre) << 64)) * (TFixed(1) << segment->Shift);
    // Horner's scheme from the highest term down.
    TFixed sum = segment->B[Terms - 1];
    for (int n = Terms - 2; n >= 0; --n)
        sum = MulScaled(sum, t) + segment->B[n];
    value = sum;
    return true;
}

}  // namespace accuracy
