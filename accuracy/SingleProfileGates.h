#pragma once
// One routine's error profile over one chunk, kept with gates so that the
// fast path skips a result exactly where the profile would take nothing.
#include "accuracy/ErrorProfile.h"
#include "accuracy/SingleErrorBounds.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace accuracy::single {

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
    // A largest error L (not a NaN, which is never one) of this key, and
    // the distance gate of L (SingleErrorBounds.h) from its bits.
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

}  // namespace accuracy::single
