#pragma once
// arccos of a Double or Extended argument in fixed point with a proven
// bound, the first reference's middle (ArcCosReference.h): the Single
// check's reference (FixedArcCos.h) made for 64-bit arguments and built in
// a few hundredths of a second from few segments of more terms.
//
// The value is arccos(x) * 2^124 in a signed 128-bit integer, as
// TFixedArcCos's, with |WideArcCos(x) - arccos(x) 2^124| <= FixedErrorBound
// (2^-100) for every long double x with |x| <= 1/2 or 1/2 < |x| and 1 - |x|
// >= 2^-16 (|x| >= 2^-40 besides, which the enclosure takes from a series).
// Why, as FixedArcCos.h argues it:
//
// * x lies in a segment with centre x0 and half-width h <= 2^-7 (1 - |x0|):
//   512 equal segments over [-1/2, 1/2] (h = 2^-10, 1 - |x0| > 1/2, so
//   h / (1 - |x0|) < 2^-9), and 64 in each binade [2^e, 2^(e+1)) of 1 - |x|
//   for e = -16 .. -2 (h = 2^(e-7), 1 - |x0| > 2^e).
// * arccos is analytic in the open unit disk and bounded there by pi, the
//   disk around x0 of radius r = 1 - |x0| lies in it, so Cauchy's estimate
//   gives |c_n| <= pi / r^n, and with q = |d| / r <= 2^-7 the terms past
//   d^15 sum to at most pi q^16 / (1 - q) < 2^-110.3.
// * The polynomial of 16 terms is evaluated in t = d / h: x 2^127 is an
//   integer (the last bit of such an x is at least 2^-104), x0 a multiple of
//   2^-23, h a power of two, so t 2^126 is an integer, exact. Each B_n =
//   c_n h^n is rounded to nearest (<= 2^-125, ArcCosSegmentCoefficients),
//   each of the 15 Horner products truncated toward zero (<= 2^-124, never
//   amplified as |t| <= 1 and the partial sums stay below pi / (1 - q) <
//   2^2): below 2^-119.9 together.
// Sum: below 2^-110; the bound claims 2^-100.
#include "accuracy/FixedArcCos.h"

#include <vector>

namespace accuracy {

class TWideArcCos {
public:
    // Built once, then read-only and shared by every thread.
    static const TWideArcCos& Instance();

    // The value within FixedErrorBound, or false for an x outside the
    // segments (|x| < 2^-40, 1 - |x| < 2^-16, |x| >= 1, no number).
    bool operator()(long double x, TFixed& value) const;

    static constexpr int Terms = 16;

private:
    TWideArcCos();

    struct TSegment {
        TFixed B[Terms];
        std::int64_t Centre;  // x0 2^63
        int Shift;            // 2^Shift = 1 / (2h)
    };
    std::vector<TSegment> Central;  // over [-1/2, 1/2]
    std::vector<TSegment> NearOne;  // [binade][segment], binades 2^-16 .. 2^-2 of 1 - x
    std::vector<TSegment> NearMinusOne;
};

}  // namespace accuracy
