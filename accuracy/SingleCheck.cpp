#include "accuracy/SingleCheck.h"

#include "accuracy/ErrorProfile.h"
#include "accuracy/ExactMeasure.h"
#include "accuracy/RoutineFault.h"
#include "platform/FloatingPoint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>

#include <emmintrin.h>

namespace accuracy {
namespace {

constexpr std::uint64_t ChunkSize = 1u << 20;
constexpr std::uint64_t CancelCheckInterval = 1u << 14;

struct TCandidate {
    std::uint64_t Index;
    long double Approximate;
};

// The 80 bits of a long double.
struct TExtendedBits {
    std::uint64_t Significand;
    std::uint16_t SignAndExponent;
    bool operator==(const TExtendedBits&) const = default;
};
// Read from memory, not from a value: a long double passed by value goes
// through the x87 and a store whose bits an integer load waits for.
inline TExtendedBits BitsAt(const long double& value)
{
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &value, sizeof bits.Significand);
    std::memcpy(&bits.SignAndExponent, reinterpret_cast<const char*>(&value) + 8, sizeof bits.SignAndExponent);
    return bits;
}
// Written as one 16-byte store, which the x87's 10-byte load reads back at
// once; from two narrower stores the load would wait for both to reach the
// cache, a stall of a dozen cycles at every error computed.
inline long double FromBits(std::uint64_t significand, std::uint16_t signAndExponent)
{
    long double value;  // the six bytes beyond the 80 bits are zero
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&value),
                     _mm_set_epi64x(static_cast<long long>(signAndExponent), static_cast<long long>(significand)));
    return value;
}

// A non-negative long double's place among the others, as an integer: its
// exponent above its significand orders them as their values (subnormals
// and zero included). Negative values, where this is used, stand below every
// error, at 0.
using TKey = unsigned __int128;
inline TKey KeyOf(long double value)
{
    if (!(value > 0))
        return 0;
    const TExtendedBits bits = BitsAt(value);
    return (TKey(bits.SignAndExponent & 0x7FFF) << 64) | bits.Significand;
}

// The non-negative long double whose key this is.
inline long double ValueOf(TKey key)
{
    return FromBits(static_cast<std::uint64_t>(key), static_cast<std::uint16_t>(key >> 64));
}

// A candidate of a chunk's list: its error as a key, compared in integers.
struct TKeyedCandidate {
    std::uint64_t Index;
    TKey Key;
};

// 2^e as a long double, from its bits (|e| < 16000).
inline long double PowerOfTwo(int e) { return FromBits(std::uint64_t(1) << 63, static_cast<std::uint16_t>(16383 + e)); }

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

// The arguments whose approximate errors come within twice the margin of
// the largest one. Near 0 arccos changes by less than the margin for
// millions of consecutive floats, whose approximate errors are then equal;
// the list keeps the Limit largest, the first argument first among equal
// ones, so the reported argument is one whose error is the largest to
// within the margin, and the same at every thread count.
//
// Offer changes nothing for an error below Floor or not above Full (both at
// most Largest), which is nearly every error: the gates tell that from an
// error's key exactly, and from the distance z before any error is
// computed, so that most results cost a few integer comparisons.
template <class TError>
class TCandidates {
public:
    static constexpr std::size_t Limit = 64;
    // The list is pruned when this long; a longer one holds more memory
    // in every thread and saves no time.
    static constexpr std::size_t PruneAt = 4 * Limit;

    void Offer(std::uint64_t index, long double approximate)
    {
        if (!std::isnan(approximate))  // no error is one; a NaN would change nothing
            OfferKey(index, KeyOf(approximate));
    }
    // Offer of the error whose key this is, in integers alone: a run of ever
    // larger errors leaves Floor where it was, lower than its largest's, so
    // that more are held until the next pruning, which drops them as they
    // would have been dropped at once. What a pruning keeps, and so what the
    // chunk ends with, does not depend on when it ran.
    void OfferKey(std::uint64_t index, TKey key)
    {
        if (!Any || key > LargestKey) {
            const bool first = !Any;
            Any = true;
            LargestKey = key;
            // Gates of a lower Floor only let more errors through to Offer,
            // so they need not follow a run of ever larger errors at each
            // step.
            if (first || key > RefreshKey)
                UpdateGates();
        }
        // Once Limit candidates at least as large, and earlier, are held, a
        // new one can never be kept: drop it now. Near 0, where millions of
        // errors are equal, this saves a pruning every few hundred arguments.
        if (key >= FloorKey && key >= AboveFull) {
            List.push_back({index, key});
            if (List.size() >= PruneAt)
                Prune();
        }
    }
    void Prune()
    {
        if (Any)
            SetFloor();
        const TKey floor = FloorKey;
        std::erase_if(List, [floor](const TKeyedCandidate& c) { return c.Key < floor; });
        if (List.size() > Limit) {
            // The Limit largest, the first among equal ones: one set, in
            // whatever order.
            std::nth_element(List.begin(), List.begin() + Limit, List.end(),
                             [](const TKeyedCandidate& a, const TKeyedCandidate& b) {
                                 return a.Key > b.Key || (a.Key == b.Key && a.Index < b.Index);
                             });
            List.resize(Limit);
        }
        AboveFull = 0;
        if (List.size() == Limit)
            AboveFull =
                std::min_element(List.begin(), List.end(),
                                 [](const TKeyedCandidate& a, const TKeyedCandidate& b) { return a.Key < b.Key; })
                    ->Key +
                1;
        if (Any)
            UpdateGates();
    }

    // Whether Offer of the error whose key this is could change anything:
    // exactly so.
    bool MayTake(TKey key) const { return key >= SkipKey; }
    // Whether it could for a result whose z is at least
    // scaledDistance 2^-GateBits: false only where it cannot.
    bool MayTakeDistance(TFixed scaledDistance) const { return scaledDistance >= DistanceGate; }

    // The largest error offered, -1 before any.
    long double Largest() const { return Any ? ValueOf(LargestKey) : -1; }

    std::vector<TKeyedCandidate> List;

private:
    void SetFloor()
    {
        const long double largest = ValueOf(LargestKey);
        Floor = largest - 2 * TError::Margin(largest);
        FloorKey = KeyOf(Floor);
    }
    void UpdateGates()
    {
        SetFloor();
        const long double largest = ValueOf(LargestKey);
        RefreshKey = KeyOf(largest + std::fabs(largest) * 0x1p-12L);
        SkipKey = std::max(FloorKey, AboveFull);
        // An error a below max(Floor, Full) changes nothing; a < gate holds
        // for every z below (gate - Slack) (1 - 2^-60), twice the room the
        // rounding of these long doubles needs.
        const long double full = AboveFull > 0 ? ValueOf(AboveFull - 1) : -1;
        const long double lowered = (std::max(Floor, full) - TError::Slack) * (1 - 0x1p-60L);
        // From its bits, not by a conversion in libgcc: a run of ever larger
        // errors updates the gates often.
        DistanceGate = ScaledDown(BitsAt(lowered));
    }

    bool Any = false;  // whether any error was offered
    TKey LargestKey = 0;
    long double Floor = -1;
    TKey FloorKey = 0;
    TKey AboveFull = 0;   // 1 above the smallest of Limit held candidates; 0 while fewer are held
    TKey RefreshKey = 0;  // a largest above this updates the gates
    TKey SkipKey = 0;
    TFixed DistanceGate = 0;
};

// The last unrounded error computed, with what it was computed from: near 0
// the same result meets the same rounded reference for millions of
// arguments, too close to the gate for the distance to tell.
struct TUnroundedMemo {
    bool Valid = false;
    TExtendedBits Result{};
    TKey Remainder = 0;  // as RemainderWord
    std::uint32_t Rounded = 0;
    int UlpShift = 0;
    TKey Key = 0;
};

// One routine's error profile over one chunk, with what the fast path
// needs to skip a result exactly as the lists do: in each bin the key an
// error must reach to raise its largest stored error (the largest's key and
// one, 0 while the bin is empty), and the distance z below which no stored
// error reaches it. Within a chunk the arguments come in order, so an error
// equal to a bin's largest changes nothing there; the merge of the chunks
// keeps the first of equal ones. The gates and the largest are made from
// bits: where every argument raises its bin's largest (the stored error of
// correct results near 2^-30, |Remainder|, grows with x), a long double to
// integer conversion at each would cost more than the routines' own call.
class TChunkProfile {
public:
    TChunkProfile() : Gates(ProfileBinCountOf<float>) {}

    // Of an error exactly the long double of this key: the bin's largest if
    // it raises it, with no x87 instruction, and the distance gate made
    // again only once the largest has grown by about 2^-11 since it was
    // last made: a gate below the largest's only lets more through to the
    // key, and where every argument raises its bin's largest (near 0),
    // making it at each would cost as much as the rest of the tally.
    void NoteKey(int bin, TKey key, std::uint64_t index, float x)
    {
        TGate& gate = Gates[bin];
        if (key < gate.Key)
            return;
        gate.Key = key + 1;
        gate.Order = index;
        gate.Argument = x;
        if (key >= gate.Refresh)
            Refresh(gate, key);
    }
    // Of any error, as the long double way has it.
    void Note(int bin, long double ulps, std::uint64_t index, float x)
    {
        if (!std::isnan(ulps))  // never a largest
            NoteKey(bin, KeyOf(ulps), index, x);
    }
    void Note(TProfileBins bins, long double ulps, std::uint64_t index, float x)
    {
        Note(bins.Linear, ulps, index, x);
        if (bins.NearEnd >= 0)
            Note(bins.NearEnd, ulps, index, x);
    }
    // Whether a stored error at distance z (in the lists' units) could raise
    // the bin's largest: false only where it cannot.
    bool MayTakeDistance(int bin, TFixed z) const { return z >= Gates[bin].Distance; }
    // Whether the error of this key raises it: exactly so.
    bool MayTake(int bin, TKey key) const { return key >= Gates[bin].Key; }

    // The chunk's profile: each bin's largest and its first argument.
    TProfileTally<float> Tally() const
    {
        TProfileTally<float> tally;
        for (std::size_t b = 0; b < Gates.size(); ++b)
            if (Gates[b].Key > 0) {
                tally.Max[b] = ValueOf(Gates[b].Key - 1);
                tally.Order[b] = Gates[b].Order;
                tally.Argument[b] = Gates[b].Argument;
            }
        return tally;
    }

private:
    struct TGate {
        TKey Key = 0;  // the largest's key and one, 0 while the bin is empty
        TFixed Distance = 0;
        TKey Refresh = 0;
        std::uint64_t Order = 0;
        float Argument = 0;
    };
    // A largest error L (not a NaN, which is never one) of this key. A
    // stored error a < L holds for every z below (L - Slack) (1 - 2^-60)
    // 2^GateBits, as for the lists; with F = floor(L 2^GateBits) that is
    // above F - F 2^-60 - 2^-22 - 2^-60 > F - (F >> 60) - 2.
    static void Refresh(TGate& gate, TKey key)
    {
        TExtendedBits bits;
        bits.Significand = static_cast<std::uint64_t>(key);
        bits.SignAndExponent = static_cast<std::uint16_t>(key >> 64);
        const TFixed scaled = ScaledDown(bits);
        const TFixed lowered = scaled - (scaled >> 60) - 2;
        gate.Distance = lowered > 0 ? lowered : 0;
        // 2^52 in the key's significand: from 2^-11 of the largest (at the
        // binade's foot) down to 2^-12, and the keys above a binade's last
        // are the next binade's.
        gate.Refresh = key + (TKey(1) << 52);
    }

    std::vector<TGate> Gates;
};

// A tally's last result, where it changed nothing there but perhaps the
// count of incorrectly rounded results: the next argument's equal result
// changes nothing either when the errors it would be given are those of
// this one (the same rounded reference, Remainder and bins), since the
// errors' keys alone decide what the lists and the profile take.
struct TQuietResult {
    bool Valid = false;
    bool Incorrect = false;
    TExtendedBits Result{};
};

struct TTally {
    std::uint64_t Checked = 0;
    std::uint64_t NotCorrectlyRounded = 0;
    std::uint64_t ExactEvaluations = 0;
    TCandidates<TStoredError> Stored;
    TCandidates<TUnroundedError> Unrounded;
    TUnroundedMemo Memo;
    TQuietResult Quiet;
    TChunkProfile Profile;
};

// The position of the highest set bit of a positive value.
inline int TopBit(TFixed value)
{
    const auto u = static_cast<unsigned __int128>(value);
    const auto high = static_cast<std::uint64_t>(u >> 64);
    return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(u));
}

inline TFixed Distance(TFixed a, TFixed b) { return a > b ? a - b : b - a; }

// The key of magnitude 2^scale rounded to nearest (ties to even) in long
// double, in integers: the magnitude's top bit shifted to the top of 128,
// whose high half is the significand and low half the dropped bits.
inline TKey ScaledKey(unsigned __int128 magnitude, int scale)
{
    const auto high = static_cast<std::uint64_t>(magnitude >> 64);
    std::uint64_t significand;
    int bits;
    if (high == 0) {
        const auto low = static_cast<std::uint64_t>(magnitude);
        if (low == 0)
            return 0;
        const int zeros = std::countl_zero(low);
        significand = low << zeros;
        bits = 64 - zeros;
    } else {
        const int zeros = std::countl_zero(high);
        const unsigned __int128 shifted = magnitude << zeros;
        significand = static_cast<std::uint64_t>(shifted >> 64);
        const auto rest = static_cast<std::uint64_t>(shifted);
        constexpr std::uint64_t half = std::uint64_t(1) << 63;
        bits = 128 - zeros;
        if (rest > half || (rest == half && (significand & 1) != 0)) {
            if (++significand == 0) {
                significand = half;
                ++bits;
            }
        }
    }
    return (TKey(static_cast<std::uint16_t>(16383 + bits - 1 + scale)) << 64) | significand;
}

// value 2^scale rounded to nearest (ties to even) in long double, in
// integers: what the conversion of the integer and the exact scaling give.
inline TExtendedBits ScaledExtended(TFixed value, int scale)
{
    const bool negative = value < 0;
    const TKey key =
        ScaledKey(negative ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value), scale);
    return {static_cast<std::uint64_t>(key),
            static_cast<std::uint16_t>(static_cast<std::uint16_t>(key >> 64) | (negative && key != 0 ? 0x8000 : 0))};
}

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

inline TFastRounding Completed(const TIntegerRounding& rounding)
{
    TFastRounding result;
    if (!rounding.Decided)
        return result;
    result.Decided = true;
    result.UlpExponent = rounding.Shift - FixedFractionBits;
    result.Rounded = std::bit_cast<float>(rounding.RoundedBits);
    // To a relative 2^-64, so within 2^-65 ulp.
    const TExtendedBits remainder = ScaledExtended(rounding.Remainder, -rounding.Shift);
    result.Remainder = FromBits(remainder.Significand, remainder.SignAndExponent);
    return result;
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

// The key of the unrounded error of a result, from the memo where it holds
// this result and rounded reference, or computed in long double and kept
// there.
inline TKey MemoizedUnroundedKey(TUnroundedMemo& memo, const TReferenceUlps& ulps, const TExtendedBits& bits,
                                 const long double& y)
{
    const TIntegerRounding& rounding = ulps.Rounding;
    if (!(memo.Valid && memo.Result == bits && memo.Rounded == rounding.RoundedBits &&
          memo.UlpShift == rounding.Shift && memo.Remainder == ulps.RemainderWord())) {
        memo.Valid = true;
        memo.Result = bits;
        memo.Remainder = ulps.RemainderWord();
        memo.Rounded = rounding.RoundedBits;
        memo.UlpShift = rounding.Shift;
        memo.Key = KeyOf(ulps.UnroundedUlps(y));
    }
    return memo.Key;
}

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

// The stored error of a result whose float (of this exponent field and
// significand, up to 2^24) lies at a distance of at most z
// (in the stored error's gate unit) from the reference, offered to the list
// and the profile's bins where their gates let it: a correctly rounded
// result's is exactly |Remainder|, any other's is computed in long double.
// Whether anything was offered.
template <bool Profiled>
[[gnu::always_inline]] inline bool TallyStored(TTally& tally, std::uint64_t index, float x, TProfileBins bins,
                                               const TReferenceUlps& ulps, bool correct, std::uint32_t floatExponent,
                                               std::uint64_t kept, TFixed z)
{
    const bool listMayTake = tally.Stored.MayTakeDistance(z);
    TChunkProfile& profile = tally.Profile;
    bool profileMayTake = false;
    if constexpr (Profiled)
        profileMayTake =
            profile.MayTakeDistance(bins.Linear, z) || (bins.NearEnd >= 0 && profile.MayTakeDistance(bins.NearEnd, z));
    if (!listMayTake && !profileMayTake)
        return false;
    // The error as a long double only for a result that is not correctly
    // rounded: near 0 every result ties with its bin's largest for millions
    // of arguments.
    bool offered = false;
    if (correct) {
        const TKey key = ulps.RemainderKey();
        if (listMayTake && tally.Stored.MayTake(key)) {
            tally.Stored.OfferKey(index, key);
            offered = true;
        }
        if constexpr (Profiled)
            for (const int bin : {bins.Linear, bins.NearEnd})
                if (bin >= 0 && profile.MayTake(bin, key)) {
                    profile.NoteKey(bin, key, index, x);
                    offered = true;
                }
        return offered;
    }
    const std::uint32_t storedBits =
        (floatExponent << 23) + static_cast<std::uint32_t>(kept - (std::uint64_t(1) << 23));
    const long double error = ulps.StoredUlps(std::bit_cast<float>(storedBits));
    if (listMayTake)
        tally.Stored.Offer(index, error);
    if constexpr (Profiled) {
        const TKey key = KeyOf(error);
        for (const int bin : {bins.Linear, bins.NearEnd})
            if (bin >= 0 && profile.MayTake(bin, key))
                profile.Note(bin, error, index, x);
    }
    return true;
}

// One result of a decided argument, taken by the fast path. The lists see
// exactly the errors the long double way would offer them, in the same
// order, but only where they could change something: the stored error of a
// correctly rounded result is |Remainder| (known before the routine ran), and
// any other error is computed only when its distance passes the gate.
//
// The same holds for any running largest that must be exact, such as a
// largest error per bin of arguments: keep its gate as the lists do, the
// key of its largest (an error equal to it changes nothing) and the
// distance below which no error reaches it, and compute the error only for
// a result past them; the maximum found is then the one the long double way
// finds, with its first argument.
template <bool Profiled>
void TallyFast(TTally& tally, std::uint64_t index, float x, TProfileBins bins, const TReferenceUlps& ulps,
               const TExtendedBits& bits, const long double& y)
{
    const TIntegerRounding& rounding = ulps.Rounding;
    const int exponent = bits.SignAndExponent;
    // y = significand 2^(exponent - 16383 - 63), 2^124 in the fixed point,
    // and the float it is stored as, rounded to nearest (ties to even) as
    // the x87 stores it.
    const TFixed unrounded = static_cast<TFixed>(bits.Significand) << (exponent - 16383 - 63 + FixedFractionBits);
    const std::uint64_t kept = StoredSignificand(bits.Significand);
    const std::uint32_t storedBits = (static_cast<std::uint32_t>(exponent - 16383 + 127) << 23) +
                                     static_cast<std::uint32_t>(kept - (std::uint64_t(1) << 23));

    const bool correct = storedBits == rounding.RoundedBits;
    tally.NotCorrectlyRounded += correct ? 0 : 1;
    // The float in the fixed point: for a correctly rounded result
    // Reference - Remainder, at |Remainder| from it.
    const TFixed stored = static_cast<TFixed>(kept) << (exponent - 16383 - 23 + FixedFractionBits);
    TallyStored<Profiled>(tally, index, x, bins, ulps, correct, static_cast<std::uint32_t>(exponent - 16383 + 127),
                          kept,
                          Distance(stored, ulps.Reference) >> (rounding.Shift - TStoredError::UnitBits - GateBits));

    const TFixed z = Distance(unrounded, ulps.Reference) >> (rounding.Shift - TUnroundedError::UnitBits - GateBits);
    if (!tally.Unrounded.MayTakeDistance(z))
        return;
    const TKey key = MemoizedUnroundedKey(tally.Memo, ulps, bits, y);
    if (tally.Unrounded.MayTake(key))
        tally.Unrounded.OfferKey(index, key);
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

inline std::uint64_t AbsoluteDifference(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t d = a - b;
    return static_cast<std::int64_t>(d) < 0 ? -d : d;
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

// TallyFast for a result in the reference's binade, with the distances
// bounded as above (each gate then passes a few more results, whose errors'
// keys decide as before): false, with nothing done, for any other result.
// integerErrors: whether the program's control word is in force, so that
// the unrounded error may be computed in integers.
template <bool Profiled>
inline bool TallyInBinade(const TReferenceBinade& binade, TTally& tally, std::uint64_t index, float x,
                          TProfileBins bins, const TReferenceUlps& ulps, const TExtendedBits& bits,
                          const long double& y, bool integerErrors)
{
    if (bits.SignAndExponent != binade.Exponent || (bits.Significand >> 63) == 0)
        return false;
    const std::uint64_t kept = StoredSignificand(bits.Significand);
    const bool correct = kept == binade.Rounded;
    tally.NotCorrectlyRounded += correct ? 0 : 1;
    bool touched = TallyStored<Profiled>(tally, index, x, bins, ulps, correct, binade.FloatExponent, kept,
                                         AbsoluteDifference(kept << 40, binade.Top));

    if (tally.Unrounded.MayTakeDistance(Distance(static_cast<TFixed>(bits.Significand) << 40, binade.Fine))) {
        // In integers no memo pays: where the same result meets the same
        // reference again, the quiet result above skips it.
        TKey key;
        const auto a = static_cast<std::int64_t>(bits.Significand - (binade.Rounded << 40));
        if (!(integerErrors && UnroundedKeyInIntegers(a, ulps.RemainderBits(), key)))
            key = MemoizedUnroundedKey(tally.Memo, ulps, bits, y);
        if (tally.Unrounded.MayTake(key)) {
            tally.Unrounded.OfferKey(index, key);
            touched = true;
        }
    }
    tally.Quiet.Valid = !touched;
    tally.Quiet.Incorrect = !correct;
    tally.Quiet.Result.Significand = bits.Significand;
    tally.Quiet.Result.SignAndExponent = bits.SignAndExponent;
    return true;
}

// A block of consecutive arguments of a chunk, the routines' results of
// each (routine by routine) and their references.
constexpr std::size_t BlockSize = 64;  // divides CancelCheckInterval
struct TBlock {
    explicit TBlock(std::size_t routineCount) : Results(BlockSize * routineCount) {}
    std::uint64_t First = 0;
    // Whether the program's control word is in force after the routines'
    // calls, as the long double errors are computed under it.
    bool IntegerErrors = false;
    float X[BlockSize];
    TFixed Reference[BlockSize];
    std::vector<long double> Results;
};

// What decided the errors of the chunk's previous argument, where they were
// decided by the fast path with Remainder made.
struct TPreviousArgument {
    bool Valid = false;
    std::uint32_t RoundedBits = 0;
    int Shift = 0;
    TKey Remainder = 0;  // as RemainderWord
    TProfileBins Bins{};
};

// Tallies the results of one argument of the block, of its first routines:
// the rounding decided by the reference and the errors offered to the lists
// where the fast path takes them, MPFR where the reference cannot decide.
template <bool Profiled>
void Tally(const std::vector<TAccuracyRoutine<float>>& routines, const TBlock& block, std::size_t i,
           std::size_t routineCount, std::vector<TTally>& tallies, std::vector<std::size_t>& leaders,
           TExactArcCos<float>& exact, bool fast, TPreviousArgument& previous)
{
    const std::uint64_t index = block.First + i;
    const float x = block.X[i];
    const bool integerErrors = block.IntegerErrors;
    const TProfileBins bins = Profiled ? ProfileBinsOf(x) : TProfileBins{};
    const TFixed fixed = block.Reference[i];
    const TIntegerRounding rounding = RoundInIntegers(fixed);
    const TReferenceUlps ulps(fixed, rounding);
    const long double* results = &block.Results[i * routines.size()];
    const TReferenceBinade binade = fast ? ReferenceBinadeOf(fixed, rounding) : TReferenceBinade{};
    // Whether this argument's errors are decided as the previous one's:
    // -1 until asked.
    int repeats = -1;
    auto repeatsPrevious = [&] {
        if (repeats < 0)
            repeats = previous.Valid && previous.RoundedBits == rounding.RoundedBits &&
                      previous.Shift == rounding.Shift && previous.Remainder == ulps.RemainderWord() &&
                      previous.Bins.Linear == bins.Linear && previous.Bins.NearEnd == bins.NearEnd;
        return repeats == 1;
    };
    // A routine that has given its leader's results, bit for bit, at every
    // argument of the chunk so far has its leader's tally, which is what
    // its own would be: until its first other result, only the leader's is
    // kept.
    for (std::size_t r = 1; r < routineCount; ++r)
        if (leaders[r] != r && !(BitsAt(results[r]) == BitsAt(results[leaders[r]]))) {
            tallies[r] = tallies[leaders[r]];
            leaders[r] = r;
        }
    bool exactSet = false;
    std::size_t k = 0;
    try {
        for (; k < routineCount; ++k) {
            if (leaders[k] != k)
                continue;
            TTally& tally = tallies[k];
            const long double& y = results[k];
            ++tally.Checked;
            if (binade.Valid) {
                const TExtendedBits bits = BitsAt(y);
                const TQuietResult& quiet = tally.Quiet;
                if (quiet.Valid && quiet.Result == bits && repeatsPrevious()) {
                    tally.NotCorrectlyRounded += quiet.Incorrect ? 1 : 0;
                    continue;
                }
                if (TallyInBinade<Profiled>(binade, tally, index, x, bins, ulps, bits, y, integerErrors))
                    continue;
            }
            tally.Quiet.Valid = false;
            if (rounding.Decided && fast) {
                const TExtendedBits bits = BitsAt(y);
                if (TakenByFastPath(bits)) {
                    TallyFast<Profiled>(tally, index, x, bins, ulps, bits, y);
                    continue;
                }
            }
            const float stored = static_cast<float>(y);
            if (rounding.Decided && !std::isnan(y)) {
                tally.NotCorrectlyRounded += stored != ulps.Rounded() ? 1 : 0;
                const long double storedUlps = ulps.StoredUlps(stored);
                tally.Stored.Offer(index, storedUlps);
                tally.Unrounded.Offer(index, ulps.UnroundedUlps(y));
                if constexpr (Profiled)
                    tally.Profile.Note(bins, storedUlps, index, x);
                continue;
            }
            if (!exactSet) {
                exact.SetArgument(x);
                exactSet = true;
            }
            const TExactMeasure m = exact.Measure(stored, y);
            ++tally.ExactEvaluations;
            tally.NotCorrectlyRounded += m.CorrectlyRounded ? 0 : 1;
            tally.Stored.Offer(index, m.StoredUlps);
            tally.Unrounded.Offer(index, m.UnroundedUlps);
            if constexpr (Profiled)
                tally.Profile.Note(bins, m.StoredUlps, index, x);
        }
    } catch (const platform::EMathError& fault) {
        ThrowRoutineFault(fault, routines[k].Name, TPrecision::Single, x);
    }
    previous.Valid = binade.Valid && ulps.HaveRemainder();
    if (previous.Valid) {
        previous.RoundedBits = rounding.RoundedBits;
        previous.Shift = rounding.Shift;
        previous.Remainder = ulps.RemainderWord();
        previous.Bins = bins;
    }
}

// A block at a time: first every routine on every argument, then the
// references, then the tallies. The routines spend their time in FPATAN,
// which other work does not overlap here; in a run of their own, the
// references' long chains of multiplications (and the tallies) of
// different arguments overlap each other instead. What the lists see, and
// in what order, is as if each result were tallied right after its call.
template <bool Profiled>
void CheckChunk(const std::vector<TAccuracyRoutine<float>>& routines, std::uint64_t first, std::uint64_t count,
                const TRunControl& control, std::vector<TTally>& tallies, std::vector<std::size_t>& leaders, bool fast)
{
    const TFixedArcCos& reference = TFixedArcCos::Instance();
    TExactArcCos<float> exact;
    const std::size_t routineCount = routines.size();
    TBlock block(routineCount);
    TPreviousArgument previous;
    for (std::uint64_t n = 0; n < count; n += BlockSize) {
        if (n % CancelCheckInterval == 0 && n > 0) {
            if (control.Done != nullptr)
                control.Done->fetch_add(CancelCheckInterval, std::memory_order_relaxed);
            if (Cancelled(control))
                return;
        }
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, count - n));
        block.First = first + n;
        std::size_t i = 0, k = 0;
        try {
            for (; i < size; ++i) {
                const float x = SingleArgument(block.First + i);
                block.X[i] = x;
                long double* results = &block.Results[i * routineCount];
                for (k = 0; k < routineCount; ++k)
                    results[k] = routines[k].Routine(x);
            }
        } catch (const platform::EMathError& fault) {
            // What came before the fault is tallied first, as a fault its
            // tally meets would have come first, in the x87 state the
            // program runs in.
            const std::exception_ptr pending = std::current_exception();
            platform::ResetFloatingPoint();
            block.IntegerErrors = true;
            for (std::size_t j = 0; j <= i; ++j) {
                block.Reference[j] = reference(block.X[j]);
                Tally<Profiled>(routines, block, j, j < i ? routineCount : k, tallies, leaders, exact, fast, previous);
            }
            try {
                std::rethrow_exception(pending);
            } catch (const platform::EMathError& f) {
                ThrowRoutineFault(f, routines[k].Name, TPrecision::Single, block.X[i]);
            }
        }
        block.IntegerErrors = platform::DefaultControlWordInForce();
        reference(block.X, block.Reference, size);
        for (i = 0; i < size; ++i)
            Tally<Profiled>(routines, block, i, routineCount, tallies, leaders, exact, fast, previous);
    }
    for (std::size_t k = 0; k < routineCount; ++k)
        if (leaders[k] == k) {
            tallies[k].Stored.Prune();
            tallies[k].Unrounded.Prune();
        }
    if (control.Done != nullptr)
        control.Done->fetch_add(
            count % CancelCheckInterval == 0 && count > 0 ? CancelCheckInterval : count % CancelCheckInterval,
            std::memory_order_relaxed);
}

// What the chunks found for one routine, merged as each chunk ends: the
// counts, the largest approximate errors, and of each chunk's candidates
// those that can still be above the floor of the largest at the end. The
// floor L - 2 margin(L) only rises with L, with more room (2^-61 and more)
// than the rounding of its few operations needs, so one taken at 4 margins
// below the largest so far drops nothing the end keeps; what it keeps
// beyond, the end's floor drops, as it drops what each chunk kept beyond.
template <class TError>
struct TMergedCandidates {
    long double Largest = -1;
    std::vector<TCandidate> List;
    std::size_t Compacted = 0;  // the list's size after its last pruning

    void Merge(const TCandidates<TError>& chunk)
    {
        Largest = std::max(Largest, chunk.Largest());
        const long double floor = Largest - 4 * TError::Margin(Largest);
        for (const TKeyedCandidate& c : chunk.List) {
            const long double approximate = ValueOf(c.Key);
            if (approximate >= floor)
                List.push_back({c.Index, approximate});
        }
        if (List.size() > 2 * Compacted + 1024) {
            std::erase_if(List, [floor](const TCandidate& c) { return !(c.Approximate >= floor); });
            List.shrink_to_fit();
            Compacted = List.size();
        }
    }
    // The candidates above the floor of the largest.
    void AppendFinal(std::vector<std::uint64_t>& indices) const
    {
        const long double floor = Largest - 2 * TError::Margin(Largest);
        for (const TCandidate& c : List)
            if (c.Approximate >= floor)
                indices.push_back(c.Index);
    }
};

struct TMerged {
    std::uint64_t Checked = 0;
    std::uint64_t NotCorrectlyRounded = 0;
    std::uint64_t ExactEvaluations = 0;
    TMergedCandidates<TStoredError> Stored;
    TMergedCandidates<TUnroundedError> Unrounded;
    TProfileTally<float> Profile;

    void Merge(const TTally& chunk)
    {
        Profile.Merge(chunk.Profile.Tally());
        Checked += chunk.Checked;
        NotCorrectlyRounded += chunk.NotCorrectlyRounded;
        ExactEvaluations += chunk.ExactEvaluations;
        Stored.Merge(chunk.Stored);
        Unrounded.Merge(chunk.Unrounded);
    }
};

}  // namespace

float SingleArgument(std::uint64_t index)
{
    const auto bits = index < SinglePositiveCount
                          ? static_cast<std::uint32_t>(index)
                          : static_cast<std::uint32_t>(0x80000000u + (index - SinglePositiveCount));
    return std::bit_cast<float>(bits);
}

TFastRounding RoundReference(TFixed reference) { return Completed(RoundInIntegers(reference)); }

TRoundingDecision DecideRounding(TFixed reference, float stored)
{
    const TFastRounding fast = RoundReference(reference);
    if (!fast.Decided)
        return TRoundingDecision::Undecided;
    return stored == fast.Rounded ? TRoundingDecision::Correct : TRoundingDecision::Incorrect;
}

std::vector<TAccuracyRow> CheckSingle(const std::vector<TAccuracyRoutine<float>>& routines, TSingleRange range,
                                      const TRunControl& control, TSingleBookkeeping bookkeeping,
                                      TSingleProfile profiled)
{
    (void)TFixedArcCos::Instance();  // built before the workers start
    const std::size_t routineCount = routines.size();
    const std::uint64_t chunks = (range.Count + ChunkSize - 1) / ChunkSize;
    // Each chunk's tallies are merged as it ends (in any order: what the
    // merge keeps does not depend on it), so that only the running chunks'
    // lists are held in full.
    std::vector<TMerged> merged(routineCount);
    std::mutex merging;
    //
    // The chunks run from the last: near -1 and 1 the largest errors of a
    // routine are soon found, and the floor they set keeps the merged lists
    // short. Near 0 millions of errors are equal, and every chunk there
    // fills its lists with Limit ties, which the floor then drops at once;
    // run first, those of the thousand chunks below 2^-40 would be kept
    // until a larger error came (30 MB of them).
    const bool complete = RunChunks(chunks, control, [&](std::size_t task) {
        const std::size_t chunk = chunks - 1 - task;
        const std::uint64_t first = range.First + chunk * ChunkSize;
        const std::uint64_t count = std::min<std::uint64_t>(ChunkSize, range.First + range.Count - first);
        std::vector<TTally> tallies(routineCount);
        // Every routine is first taken to give the first one's results.
        std::vector<std::size_t> leaders(routineCount, 0);
        const bool fast = bookkeeping == TSingleBookkeeping::Fast;
        if (profiled == TSingleProfile::Kept)
            CheckChunk<true>(routines, first, count, control, tallies, leaders, fast);
        else
            CheckChunk<false>(routines, first, count, control, tallies, leaders, fast);
        const std::lock_guard<std::mutex> lock(merging);
        for (std::size_t k = 0; k < routineCount; ++k)
            merged[k].Merge(tallies[leaders[k]]);
    });

    // The re-measurement calls the routines again, under the same control
    // word as the workers, so they return the same results.
    platform::Set8087CW(platform::DefaultFpuControlWord);
    std::vector<TAccuracyRow> rows;
    TExactArcCos<float> exact;
    for (std::size_t k = 0; k < routineCount; ++k) {
        TAccuracyRow row;
        row.Routine = routines[k].Name;
        row.Precision = TPrecision::Single;
        row.Unrounded = routines[k].Routine.ReturnsUnrounded();
        row.Complete = complete;
        row.Method = (range.First == 0 && range.Count == SingleArgumentCount
                          ? std::string("every float in [-1, 1], both zeros")
                          : std::to_string(range.Count) + (range.Count == 1 ? " float" : " floats") + " from index " +
                                std::to_string(range.First) + " (+0 up to 1, then -0 down to -1)") +
                     "; a fixed-point reference with an error below 2^-100 decides the rounding, MPFR where "
                     "it cannot and for the largest errors";
        const TMerged& t = merged[k];
        row.Arguments = t.Checked;
        row.NotCorrectlyRounded = t.NotCorrectlyRounded;
        row.ExactEvaluations = t.ExactEvaluations;
        // Every candidate above the floors.
        std::vector<std::uint64_t> candidates;
        t.Stored.AppendFinal(candidates);
        t.Unrounded.AppendFinal(candidates);
        row.Classes = {{TArgumentClass::Floats, row.Arguments, row.NotCorrectlyRounded}};
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        bool haveStored = false, haveUnrounded = false;
        for (const std::uint64_t index : candidates) {
            const float x = SingleArgument(index);
            const long double y = routines[k].Routine(x);
            exact.SetArgument(x);
            const TExactMeasure m = exact.Measure(static_cast<float>(y), y);
            ++row.ExactEvaluations;
            if (!haveStored || m.StoredUlps > row.MaxStoredUlps) {
                row.MaxStoredUlps = m.StoredUlps;
                row.MaxStoredArgument = x;
                row.MaxStoredResult = static_cast<float>(y);
                haveStored = true;
            }
            if (!haveUnrounded || m.UnroundedUlps > row.MaxUnroundedUlps) {
                row.MaxUnroundedUlps = m.UnroundedUlps;
                row.MaxUnroundedArgument = x;
                row.MaxUnroundedResult = y;
                haveUnrounded = true;
            }
        }
        // Each bin's largest approximate error is within twice the margin
        // of its largest exact one; the figure kept is MPFR's for that
        // argument.
        if (profiled == TSingleProfile::Skipped) {
            rows.push_back(row);
            continue;
        }
        TProfileTally<float> profile = t.Profile;
        for (std::size_t b = 0; b < profile.Max.size(); ++b)
            if (profile.Holds(static_cast<int>(b))) {
                const float x = profile.Argument[b];
                const long double y = routines[k].Routine(x);
                exact.SetArgument(x);
                profile.Max[b] = exact.Measure(static_cast<float>(y), y).StoredUlps;
                ++row.ExactEvaluations;
            }
        row.Profile = profile.Profile();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace accuracy
