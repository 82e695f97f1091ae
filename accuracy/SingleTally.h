#pragma once
// What the exhaustive Single check keeps of one routine's results over a
// chunk, and the ways a result reaches it. A figure that needs every error
// (a count above 1 ulp, a histogram) is one tally added here: a field of
// TTally, merged in TMerged; given each computed error in TallyErrors (the
// long double and MPFR paths); given the fast paths' stored errors in
// TallyStored and their unrounded ones in TallyFast and TallyInBinade, each
// behind a gate of its own that is exact as the lists' and the profile's
// are; and counted again in TallyRepeat for a result the quiet repeat
// skips.
#include "accuracy/ErrorProfile.h"
#include "accuracy/SingleCandidates.h"
#include "accuracy/SingleProfileGates.h"
#include "accuracy/SingleRounding.h"

#include <cstdint>

namespace accuracy::single {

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

// A tally's last result, where it changed nothing there but perhaps the
// count of incorrectly rounded results: the next argument's equal result
// changes nothing either when the errors it would be given are those of
// this one (the same rounded reference, Remainder and bins), since the
// errors' keys alone decide what the lists and the profile take.
struct TQuietResult {
    bool Valid = false;
    bool Incorrect = false;
    bool WrongSide = false;  // in a directed mode
    TExtendedBits Result{};
};

struct TTally {
    // Whether the unrounded error is tallied: a routine of the C form
    // returns its float itself, whose only error the table shows is the
    // stored one, so its tally skips the other altogether. A routine's
    // tally is shared only with routines of its own form.
    bool KeepsUnrounded = true;
    std::uint64_t Checked = 0;
    std::uint64_t NotCorrectlyRounded = 0;
    // In a directed mode, the results on the forbidden side of the exact
    // value (the directed check's path alone counts them).
    std::uint64_t WrongSide = 0;
    std::uint64_t ExactEvaluations = 0;
    TCandidates<TStoredError> Stored;
    TCandidates<TUnroundedError> Unrounded;
    TUnroundedMemo Memo;
    TQuietResult Quiet;
    TChunkProfile Profile;
};

// A result the quiet repeat skips: its errors are those of the tally's
// quiet result, which changed no largest error, so only the counts take it
// again.
inline void TallyRepeat(TTally& tally)
{
    tally.NotCorrectlyRounded += tally.Quiet.Incorrect ? 1 : 0;
    tally.WrongSide += tally.Quiet.WrongSide ? 1 : 0;
}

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

// A result whose errors are both computed, in long double or by MPFR: the
// simple path, which takes every error as it comes and which the fast
// paths are held to, each figure given the same errors in the same order.
template <bool Profiled>
void TallyErrors(TTally& tally, std::uint64_t index, float x, TProfileBins bins, bool correct, long double storedUlps,
                 long double unroundedUlps)
{
    tally.NotCorrectlyRounded += correct ? 0 : 1;
    tally.Stored.Offer(index, storedUlps);
    if (tally.KeepsUnrounded)
        tally.Unrounded.Offer(index, unroundedUlps);
    if constexpr (Profiled)
        tally.Profile.Note(bins, storedUlps, index, x);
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
    // Offered only where the key may change something (MayTake is exact), so
    // that a result whose error changes nothing stays quiet for the repeat.
    const TKey key = KeyOf(error);
    if (listMayTake && tally.Stored.MayTake(key)) {
        tally.Stored.OfferKey(index, key);
        offered = true;
    }
    if constexpr (Profiled)
        for (const int bin : {bins.Linear, bins.NearEnd})
            if (bin >= 0 && profile.MayTake(bin, key)) {
                profile.Note(bin, error, index, x);
                offered = true;
            }
    return offered;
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
    if (!tally.KeepsUnrounded)
        return;

    const TFixed z = Distance(unrounded, ulps.Reference) >> (rounding.Shift - TUnroundedError::UnitBits - GateBits);
    if (!tally.Unrounded.MayTakeDistance(z))
        return;
    const TKey key = MemoizedUnroundedKey(tally.Memo, ulps, bits, y);
    if (tally.Unrounded.MayTake(key))
        tally.Unrounded.OfferKey(index, key);
}

// TallyFast for a result in the reference's binade, with the distances
// bounded as TReferenceBinade says (each gate then passes a few more results, whose errors'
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

    if (tally.KeepsUnrounded &&
        tally.Unrounded.MayTakeDistance(Distance(static_cast<TFixed>(bits.Significand) << 40, binade.Fine))) {
        // In integers no memo pays: where the same result meets the same
        // reference again, the quiet repeat skips it.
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

// TallyFast in a directed mode, for a result the fast path takes (in
// [2^-20, 4), so positive, where toward zero is down): the float stored is
// the significand rounded down or up, correct where it is the reference
// rounded the same way (correctBits, from DirectedInIntegers), on the wrong
// side where it lies beyond that one. Its errors are offered as TallyFast
// offers them: the gates bound any stored float's distance from the
// reference, and a float that is the reference rounded to nearest has
// |Remainder| for its stored error, whichever mode stored it.
template <bool Profiled>
void TallyDirectedFast(TTally& tally, std::uint64_t index, float x, TProfileBins bins, const TReferenceUlps& ulps,
                       const TExtendedBits& bits, const long double& y, bool up, std::uint32_t correctBits)
{
    const TIntegerRounding& rounding = ulps.Rounding;
    const int exponent = bits.SignAndExponent;
    const TFixed unrounded = static_cast<TFixed>(bits.Significand) << (exponent - 16383 - 63 + FixedFractionBits);
    // Up to 2^24 rounding up, which the carry into the exponent field makes
    // the next binade's first float.
    const std::uint64_t kept =
        (bits.Significand >> 40) + (up && (bits.Significand & ((std::uint64_t(1) << 40) - 1)) != 0 ? 1 : 0);
    const std::uint32_t storedBits = (static_cast<std::uint32_t>(exponent - 16383 + 127) << 23) +
                                     static_cast<std::uint32_t>(kept - (std::uint64_t(1) << 23));

    // Positive floats order as their bits.
    const bool incorrect = storedBits != correctBits;
    const bool wrongSide = up ? storedBits < correctBits : storedBits > correctBits;
    tally.NotCorrectlyRounded += incorrect ? 1 : 0;
    tally.WrongSide += wrongSide ? 1 : 0;
    const TFixed stored = static_cast<TFixed>(kept) << (exponent - 16383 - 23 + FixedFractionBits);
    bool touched =
        TallyStored<Profiled>(tally, index, x, bins, ulps, storedBits == rounding.RoundedBits,
                              static_cast<std::uint32_t>(exponent - 16383 + 127), kept,
                              Distance(stored, ulps.Reference) >> (rounding.Shift - TStoredError::UnitBits - GateBits));

    const TFixed z = Distance(unrounded, ulps.Reference) >> (rounding.Shift - TUnroundedError::UnitBits - GateBits);
    if (tally.KeepsUnrounded && tally.Unrounded.MayTakeDistance(z)) {
        const TKey key = MemoizedUnroundedKey(tally.Memo, ulps, bits, y);
        if (tally.Unrounded.MayTake(key)) {
            tally.Unrounded.OfferKey(index, key);
            touched = true;
        }
    }
    // As TallyInBinade keeps it for the quiet repeat: the same result at
    // the next argument, with the same rounded reference, Remainder and
    // bins, has the same stored float, errors and verdicts (the reference
    // rounded down or up follows from the one rounded to nearest and the
    // sign of Remainder).
    tally.Quiet.Valid = !touched;
    tally.Quiet.Incorrect = incorrect;
    tally.Quiet.WrongSide = wrongSide;
    tally.Quiet.Result = bits;
}

struct TMerged {
    std::uint64_t Checked = 0;
    std::uint64_t NotCorrectlyRounded = 0;
    std::uint64_t WrongSide = 0;
    std::uint64_t ExactEvaluations = 0;
    TMergedCandidates<TStoredError> Stored;
    TMergedCandidates<TUnroundedError> Unrounded;
    TProfileTally<float> Profile;

    void Merge(const TTally& chunk)
    {
        Profile.Merge(chunk.Profile.Tally());
        Checked += chunk.Checked;
        NotCorrectlyRounded += chunk.NotCorrectlyRounded;
        WrongSide += chunk.WrongSide;
        ExactEvaluations += chunk.ExactEvaluations;
        Stored.Merge(chunk.Stored);
        Unrounded.Merge(chunk.Unrounded);
    }
};

}  // namespace accuracy::single
