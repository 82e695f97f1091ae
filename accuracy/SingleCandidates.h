#pragma once
// The lists of arguments whose approximate errors may be a routine's
// largest, in each chunk and merged over the chunks: the arguments MPFR
// measures again at the end.
#include "accuracy/SingleErrorBounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace accuracy::single {

struct TCandidate {
    std::uint64_t Index;
    long double Approximate;
};

// A candidate of a chunk's list: its error as a key, compared in integers.
struct TKeyedCandidate {
    std::uint64_t Index;
    TKey Key;
};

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
        // An error a below max(Floor, Full) changes nothing: the distance
        // gate of that value (SingleErrorBounds.h).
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

}  // namespace accuracy::single
