#pragma once
// A fast arccos of every float with a proven error bound, the filter of the
// exhaustive Single check: MPFR decides only the arguments this value cannot.
//
// The value is fixed point, arccos(x) * 2^124 in a signed 128-bit integer.
// Bound: |FixedArcCos(x) - arccos(x) * 2^124| <= FixedErrorBound, i.e. an
// absolute error of at most 2^-100, for every float x in [-1, 1]. Why:
//
// * Arguments within 256 floats of +1 or -1 (|x| > 1 - 2^-16) are looked up in
//   a table of MPFR values rounded to nearest: error <= 2^-125.
// * |x| < 2^-40: arccos(x) = pi/2 - x - x^3/6 - ..., and |x|^3/6 < 2^-121;
//   with pi/2 rounded and x truncated to fixed point, error < 2^-120.
// * Elsewhere x lies in a segment with centre x0 and half-width h, with
//   h <= 2^-12 (1 - |x0|): 8192 equal segments over [-1/2, 1/2] (h = 2^-14),
//   and 2048 equal segments in each binade of 1 - |x| between 2^-16 and 1/2.
//   There arccos(x0 + d) = sum c_n d^n. arccos is analytic in the open unit
//   disk and bounded there by pi (pi/2 + |arcsin z|, and arcsin's series has
//   no negative coefficient, so |arcsin z| <= arcsin 1). The disk around x0
//   of radius r = 1 - |x0| lies in the unit disk, so Cauchy's estimate gives
//   |c_n| <= pi / r^n and, with q = |d| / r <= 2^-12, the terms past d^8 sum
//   to at most pi q^9 / (1 - q) < 2^-106.3. The polynomial is evaluated in
//   t = d / h (exact: x and x0 are multiples of 2^-63 below 1 in magnitude,
//   and h a power of two, so t 2^62 is an integer) with coefficients
//   B_n = c_n h^n, |B_n| <= pi q^n; each B_n is rounded to nearest
//   (<= 2^-125) and each of the 8 Horner products is rounded down (<= 2^-124,
//   never amplified as |t| <= 1). The c_n come from arccos(x0) and the
//   recurrence of the derivative g = -(1 - x^2)^(-1/2):
//   (1 - x0^2)(n + 1) a_(n+1) = (2n + 1) x0 a_n + n a_(n-1), c_(n+1) =
//   a_n / (n + 1), all in 320-bit MPFR, whose own rounding errors are far
//   below 2^-125. Sum: below 2^-106; the bound claims 2^-100.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace accuracy {

using TFixed = __int128;
constexpr int FixedFractionBits = 124;
// 2^-100, a quarter of it spare.
constexpr TFixed FixedErrorBound = TFixed(1) << (FixedFractionBits - 100);

class TFixedArcCos {
public:
    // Built once (70,000 segments from MPFR, in parallel: well under a
    // second), then read-only and shared by every thread.
    static const TFixedArcCos& Instance();

    // The built values as bytes: a worker process handed them takes them
    // with Adopt instead of building its own (1.1 processor-seconds).
    std::string Image() const;
    // The reference an image of this same program holds, or nothing when
    // the bytes are no such image.
    static std::optional<TFixedArcCos> FromImage(const void* image, std::size_t size);
    // Makes Instance() the reference an image holds; before Instance() is
    // first called. Whether the bytes were one (a false return leaves
    // Instance() to build it).
    static bool Adopt(const void* image, std::size_t size);

    TFixed operator()(float x) const;
    // The values of count arguments, each what the one above gives, faster.
    void operator()(const float* x, TFixed* values, std::size_t count) const;

    static constexpr int Terms = 9;

    TFixedArcCos(TFixedArcCos&&) = default;
    TFixedArcCos& operator=(TFixedArcCos&&) = default;

private:
    TFixedArcCos();
    // Empty lists, for an image to fill.
    struct TNoValues {};
    explicit TFixedArcCos(TNoValues) : HalfPi(0) {}
    static TFixedArcCos Built();

    struct TSegment {
        std::int64_t Centre;  // x0 2^63
        int Shift;            // 2^Shift = 1 / (2h)
        TFixed B[Terms];
    };
    TFixed Evaluate(const TSegment& segment, std::int64_t scaledX) const;
    bool Locate(float x, TFixed& value, const TSegment*& segment, std::int64_t& scaledX) const;

    std::vector<TSegment> Central;  // over [-1/2, 1/2]
    std::vector<TSegment> NearOne;  // [binade][segment], binades 2^-16 .. 2^-2 of 1 - x
    std::vector<TSegment> NearMinusOne;
    std::vector<TFixed> TableNearOne;  // x = 1 - k 2^-24, k = 0..255
    std::vector<TFixed> TableNearMinusOne;
    TFixed HalfPi;
};

// x exactly, or truncated toward zero, in the fixed point of TFixedArcCos;
// |x| must be below 8. Read from the bits: this runs five times an argument.
inline TFixed ToFixed(long double x)
{
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signAndExponent);
    // x = significand * 2^(exponent - 16383 - 63)
    const int shift = (signAndExponent & 0x7FFF) - 16383 - 63 + FixedFractionBits;
    TFixed value = 0;
    if (shift >= 0)
        value = static_cast<TFixed>(significand) << shift;
    else if (shift > -64)
        value = static_cast<TFixed>(significand >> -shift);
    return (signAndExponent & 0x8000) != 0 ? -value : value;
}

// The coefficients B_0 .. B_(terms-1) of a segment with centre x0 and
// half-width 2^halfWidthExponent, arccos(x0 + t h) = sum B_n t^n + the
// rest, each rounded to nearest at 2^-124, from 320-bit MPFR as above: the
// segments of this reference and of TWideArcCos (WideArcCos.h).
void ArcCosSegmentCoefficients(long double centre, int halfWidthExponent, int terms, TFixed* coefficients);

// arccos(x) * 2^124 from MPFR, rounded to nearest: what tests measure the
// fast value against.
TFixed ExactFixedArcCos(long double x);

}  // namespace accuracy
