#pragma once
// Where a routine errs: the largest error of the stored result, in ulps of
// its precision, in each of a fixed set of argument bins.
//
// Two kinds of bins make both the bulk of [-1, 1] and its ends readable:
// - 1,024 bins equal in x: bin i holds [-1 + i/512, -1 + (i+1)/512), the
//   last one 1 as well;
// - near each end, bins by the distance d = 1 - |x| for 1/2 < |x| < 1,
//   four to a binade of d: the binade [2^(b-p), 2^(b-p+1)) for b = 0 ..
//   p-2 (p = 24, 53, 64 significant bits), from the last bit below 1 up to
//   1/2, split into quarters [2^(b-p) (1 + s/4), 2^(b-p) (1 + (s+1)/4)).
//   There the cancellation of 1 - x x that HRB and PLW suffer is plain.
// An argument falls in one bin of the first kind and, when 1/2 < |x| < 1,
// in one of the second. The bin of an argument comes from its bits with
// integer operations alone, so the exhaustive Single check can note every
// result at the cost of a few instructions.
#include "variants/PrecisionTraits.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace accuracy {

constexpr int LinearBinCount = 1024;
constexpr int NearEndStepsPerBinade = 4;

// Bins near one end: 4 (p - 1).
constexpr int NearEndBinCount(int significandBits) { return NearEndStepsPerBinade * (significandBits - 1); }

// Every bin: the 1,024 in x, then those near +1 by growing distance, then
// those near -1 by growing distance.
constexpr int ProfileBinCount(int significandBits) { return LinearBinCount + 2 * NearEndBinCount(significandBits); }

template <class T>
constexpr int ProfileBinCountOf = ProfileBinCount(TPrecisionTraits<T>::SignificandBits);

// The bins of one argument; NearEnd is -1 for |x| <= 1/2 and |x| = 1.
struct TProfileBins {
    int Linear = 0;
    int NearEnd = -1;
};

namespace profile_detail {

// |x| = Significand 2^Exponent, the significand's leading bit at p - 1 for
// a normal number.
struct TMagnitude {
    bool Negative;
    std::uint64_t Significand;
    int Exponent;
};

template <class T>
inline TMagnitude Decompose(T x)
{
    using Traits = TPrecisionTraits<T>;
    constexpr int p = Traits::SignificandBits;
    if constexpr (std::is_same_v<T, long double>) {
        std::uint64_t significand;
        std::uint16_t signAndExponent;
        std::memcpy(&significand, &x, sizeof significand);
        std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signAndExponent);
        const int biased = signAndExponent & 0x7FFF;
        return {(signAndExponent & 0x8000) != 0, significand, std::max(biased, 1) - 16383 - (p - 1)};
    } else {
        using TBits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;
        constexpr int fieldBits = p - 1;
        constexpr int bias = Traits::MaxExponent;
        const TBits bits = std::bit_cast<TBits>(x);
        const bool negative = (bits >> (8 * sizeof(T) - 1)) != 0;
        const int biased = static_cast<int>((bits >> fieldBits) & ((TBits(1) << (8 * sizeof(T) - 1 - fieldBits)) - 1));
        std::uint64_t significand = bits & ((TBits(1) << fieldBits) - 1);
        if (biased != 0)
            significand |= std::uint64_t(1) << fieldBits;
        return {negative, significand, std::max(biased, 1) - bias - fieldBits};
    }
}

}  // namespace profile_detail

// The bins of an argument in [-1, 1]; a NaN or an argument beyond falls in
// the nearest end bin.
template <class T>
inline TProfileBins ProfileBinsOf(T x)
{
    constexpr int p = TPrecisionTraits<T>::SignificandBits;
    const profile_detail::TMagnitude m = profile_detail::Decompose(x);
    TProfileBins bins;
    // floor and ceil of |x| 512 = Significand 2^(Exponent + 9).
    const int shift = -(m.Exponent + 9);
    std::uint64_t whole;
    bool fraction;
    if (shift <= 0) {
        whole = 512;  // |x| >= 1
        fraction = false;
    } else if (shift >= 64) {
        whole = 0;
        fraction = m.Significand != 0;
    } else {
        whole = std::min<std::uint64_t>(m.Significand >> shift, 512);
        fraction = (m.Significand & ((std::uint64_t(1) << shift) - 1)) != 0;
    }
    const int up = static_cast<int>(whole) + (fraction ? 1 : 0);
    bins.Linear = m.Negative ? std::max(512 - up, 0) : std::min(512 + static_cast<int>(whole), LinearBinCount - 1);
    // 1/2 < |x| < 1: Exponent is -p, and d = D 2^-p with D = 2^p - Significand
    // in [1, 2^(p-1)); at p = 64 the subtraction wraps as it should.
    if (m.Exponent == -p) {
        const std::uint64_t distance =
            p == 64 ? std::uint64_t(0) - m.Significand : (std::uint64_t(1) << (p % 64)) - m.Significand;
        if (distance < (std::uint64_t(1) << (p - 1))) {
            const int binade = 63 - std::countl_zero(distance);
            const int step =
                static_cast<int>(binade >= 2 ? (distance >> (binade - 2)) & 3 : (distance << (2 - binade)) & 3);
            bins.NearEnd =
                LinearBinCount + (m.Negative ? NearEndBinCount(p) : 0) + NearEndStepsPerBinade * binade + step;
        }
    }
    return bins;
}

// The edges of a bin in x, [Low, High): -1 + i/512 and -1 + (i+1)/512
// (the last bin takes 1 as well).
struct TBinEdges {
    long double Low = 0;
    long double High = 0;
};
TBinEdges LinearBinEdges(int bin);

// A bin near an end: its range of the distance d = 1 - |x|, [Low, High),
// exact in a double; the bin holds 1 - d near +1 and -(1 - d) near -1.
TBinEdges NearEndDistance(int significandBits, int bin);
bool NearPlusOne(int significandBits, int bin);

// One row's profile: the largest stored error in each bin, -1 where no
// argument fell.
struct TErrorProfile {
    int SignificandBits = 0;  // 0: no profile
    std::vector<long double> MaxUlps;

    bool Empty() const { return MaxUlps.empty(); }
};

// The running profile of one routine on one thread: each bin's largest
// error and its argument, the first in the check's order among equal ones,
// so that merging in any order gives the same as one thread.
template <class T>
class TProfileTally {
public:
    TProfileTally()
        : Max(ProfileBinCountOf<T>, -1),
          Order(ProfileBinCountOf<T>, std::numeric_limits<std::uint64_t>::max()),
          Argument(ProfileBinCountOf<T>, 0)
    {
    }

    void Note(int bin, long double ulps, std::uint64_t order, T x)
    {
        if (ulps >= Max[bin] && (ulps > Max[bin] || order < Order[bin])) {
            Max[bin] = ulps;
            Order[bin] = order;
            Argument[bin] = x;
        }
    }
    void Note(TProfileBins bins, long double ulps, std::uint64_t order, T x)
    {
        Note(bins.Linear, ulps, order, x);
        if (bins.NearEnd >= 0)
            Note(bins.NearEnd, ulps, order, x);
    }
    void Merge(const TProfileTally& other)
    {
        for (std::size_t b = 0; b < Max.size(); ++b)
            if (other.Order[b] != std::numeric_limits<std::uint64_t>::max())
                Note(static_cast<int>(b), other.Max[b], other.Order[b], other.Argument[b]);
    }
    bool Holds(int bin) const { return Order[bin] != std::numeric_limits<std::uint64_t>::max(); }

    TErrorProfile Profile() const { return {TPrecisionTraits<T>::SignificandBits, Max}; }

    std::vector<long double> Max;
    std::vector<std::uint64_t> Order;
    std::vector<T> Argument;
};

}  // namespace accuracy
