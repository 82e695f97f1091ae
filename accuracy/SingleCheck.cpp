#include "accuracy/SingleCheck.h"

#include "accuracy/ExactMeasure.h"
#include "platform/FloatingPoint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace accuracy {
namespace {

constexpr std::uint64_t ChunkSize = 1u << 20;
constexpr std::uint64_t CancelCheckInterval = 1u << 14;

struct TCandidate {
    std::uint64_t Index;
    double Approximate;
};

// How far an approximate error may be from the exact one. Stored: the
// reference's 2^-100 is below 2^-64 ulp of a float result (every float
// arccos but arccos 1 is above 2^-12), and the conversion of the integer
// difference to double adds a relative 2^-52. Unrounded: 2^-100 is below
// 2^-24 ulp of a 64-bit significand above 2^-12.
double StoredMargin(double error)
{
    return std::isinf(error) ? 0 : 0x1p-50 * (1 + error);
}
double UnroundedMargin(double error)
{
    return std::isinf(error) ? 0 : 0x1p-23 + 0x1p-50 * error;
}

// The arguments whose approximate errors come within twice the margin of
// the largest one. Near 0 arccos changes by less than a double can tell for
// millions of consecutive floats, whose approximate errors are then equal;
// the list keeps the Limit largest, the first argument first among equal
// ones, so the reported argument is one whose error is the largest to
// within a relative 2^-48, and the same at every thread count.
class TCandidates {
public:
    static constexpr std::size_t Limit = 64;

    explicit TCandidates(double (*margin)(double)) : Margin(margin) {}

    void Offer(std::uint64_t index, double approximate)
    {
        if (approximate > Largest) {
            Largest = approximate;
            Floor = Largest - 2 * Margin(Largest);
        }
        if (approximate >= Floor) {
            List.push_back({index, approximate});
            if (List.size() >= 4 * Limit)
                Prune();
        }
    }
    void Prune()
    {
        const double floor = Floor;
        std::erase_if(List, [floor](const TCandidate& c) { return !(c.Approximate >= floor); });
        if (List.size() > Limit) {
            std::partial_sort(List.begin(), List.begin() + Limit, List.end(),
                              [](const TCandidate& a, const TCandidate& b) {
                                  return a.Approximate > b.Approximate ||
                                         (a.Approximate == b.Approximate && a.Index < b.Index);
                              });
            List.resize(Limit);
        }
    }

    double (*Margin)(double);
    double Largest = -1;
    double Floor = -1;
    std::vector<TCandidate> List;
};

struct TTally {
    TTally() : Stored(StoredMargin), Unrounded(UnroundedMargin) {}
    std::uint64_t Checked = 0;
    std::uint64_t NotCorrectlyRounded = 0;
    std::uint64_t ExactEvaluations = 0;
    TCandidates Stored;
    TCandidates Unrounded;
};

// The position of the highest set bit of a positive value.
inline int TopBit(TFixed value)
{
    const auto u = static_cast<unsigned __int128>(value);
    const auto high = static_cast<std::uint64_t>(u >> 64);
    return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(u));
}

// |value| / 2^shift as a double, to a relative 2^-52.
inline double ScaledMagnitude(TFixed value, int shift)
{
    const auto u = static_cast<unsigned __int128>(value < 0 ? -value : value);
    const double magnitude = static_cast<double>(static_cast<std::uint64_t>(u >> 64)) * 0x1p64 +
                             static_cast<double>(static_cast<std::uint64_t>(u));
    // 2^-shift from its bits (0 < shift < 1000 here).
    return magnitude * std::bit_cast<double>(static_cast<std::uint64_t>(1023 - shift) << 52);
}

// Everything below arccos of the float next to 1 (about 2^-11.5): only
// arccos 1 = 0 falls under it, and MPFR judges that.
constexpr TFixed SmallestFastReference = TFixed(1) << (FixedFractionBits - 20);

void CheckChunk(const std::vector<TAccuracyRoutine<float>>& routines, std::uint64_t first,
                std::uint64_t count, const TRunControl& control, std::vector<TTally>& tallies)
{
    const TFixedArcCos& reference = TFixedArcCos::Instance();
    TExactArcCos<float> exact;
    const std::size_t routineCount = routines.size();
    for (std::uint64_t n = 0; n < count; ++n) {
        if (n % CancelCheckInterval == 0 && n > 0) {
            if (control.Done != nullptr)
                control.Done->fetch_add(CancelCheckInterval, std::memory_order_relaxed);
            if (Cancelled(control))
                return;
        }
        const std::uint64_t index = first + n;
        const float x = SingleArgument(index);
        const TFixed r = reference(x);
        bool fast = r >= SmallestFastReference;
        int top = 0;
        if (fast) {
            top = TopBit(r);
            fast = TopBit(r - FixedErrorBound) == top && TopBit(r + FixedErrorBound) == top;
        }
        bool exactSet = false;
        for (std::size_t k = 0; k < routineCount; ++k) {
            TTally& tally = tallies[k];
            const long double y = routines[k].Routine(x);
            const float stored = static_cast<float>(y);
            ++tally.Checked;
            const bool inRange = stored >= 0x1p-60f && stored < 3.5f && y >= 0x1p-60L && y < 3.5L;
            TRoundingDecision decision = TRoundingDecision::Undecided;
            if (fast && inRange)
                decision = DecideRounding(r, stored);
            if (decision == TRoundingDecision::Undecided) {
                if (!exactSet) {
                    exact.SetArgument(x);
                    exactSet = true;
                }
                const TExactMeasure m = exact.Measure(stored, y);
                ++tally.ExactEvaluations;
                tally.NotCorrectlyRounded += m.CorrectlyRounded ? 0 : 1;
                tally.Stored.Offer(index, m.StoredUlps);
                tally.Unrounded.Offer(index, m.UnroundedUlps);
                continue;
            }
            tally.NotCorrectlyRounded += decision == TRoundingDecision::Incorrect ? 1 : 0;
            // ulp(exact) = 2^(top - 124 - p + 1), the same for every value
            // within the bound of r.
            tally.Stored.Offer(index, ScaledMagnitude(ToFixed(stored) - r, top - 23));
            tally.Unrounded.Offer(index, ScaledMagnitude(ToFixed(y) - r, top - 63));
        }
    }
    for (TTally& tally : tallies) {
        tally.Stored.Prune();
        tally.Unrounded.Prune();
    }
    if (control.Done != nullptr)
        control.Done->fetch_add(count % CancelCheckInterval == 0 && count > 0 ? CancelCheckInterval
                                                                               : count % CancelCheckInterval,
                                std::memory_order_relaxed);
}

}  // namespace

float SingleArgument(std::uint64_t index)
{
    const auto bits = index < SinglePositiveCount
                          ? static_cast<std::uint32_t>(index)
                          : static_cast<std::uint32_t>(0x80000000u + (index - SinglePositiveCount));
    return std::bit_cast<float>(bits);
}

TRoundingDecision DecideRounding(TFixed reference, float stored)
{
    // stored is right when arccos lies strictly between the midpoints to its
    // neighbours (never on one: arccos of a float other than 1 is
    // transcendental). Doubled, everything stays an exact integer.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(stored);
    const TFixed f = ToFixed(stored);
    // The spacing above stored, and below it (half as wide at a power of 2).
    const TFixed spacing = ToFixed(std::bit_cast<float>(bits + 1)) - f;
    const TFixed spacingBelow = (bits & 0x7FFFFF) == 0 ? spacing / 2 : spacing;
    const TFixed below = 2 * f - spacingBelow;
    const TFixed above = 2 * f + spacing;
    const TFixed low = 2 * (reference - FixedErrorBound);
    const TFixed high = 2 * (reference + FixedErrorBound);
    if (low > below && high < above)
        return TRoundingDecision::Correct;
    if (high < below || low > above)
        return TRoundingDecision::Incorrect;
    return TRoundingDecision::Undecided;
}

std::vector<TAccuracyRow> CheckSingle(const std::vector<TAccuracyRoutine<float>>& routines,
                                      TSingleRange range, const TRunControl& control)
{
    (void)TFixedArcCos::Instance();  // built before the workers start
    const std::size_t routineCount = routines.size();
    const std::uint64_t chunks = (range.Count + ChunkSize - 1) / ChunkSize;
    std::vector<std::vector<TTally>> tallies(chunks);
    const bool complete = RunChunks(chunks, control, [&](std::size_t chunk) {
        const std::uint64_t first = range.First + chunk * ChunkSize;
        const std::uint64_t count = std::min<std::uint64_t>(ChunkSize, range.First + range.Count - first);
        tallies[chunk].resize(routineCount);
        CheckChunk(routines, first, count, control, tallies[chunk]);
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
        row.Complete = complete;
        row.Method = "every float in [-1, 1], both zeros; fast fixed-point reference (error <= 2^-100), "
                     "MPFR where it cannot decide and for the largest errors";
        double storedLargest = -1, unroundedLargest = -1;
        for (const auto& chunk : tallies) {
            if (chunk.empty())
                continue;
            const TTally& t = chunk[k];
            row.Arguments += t.Checked;
            row.NotCorrectlyRounded += t.NotCorrectlyRounded;
            row.ExactEvaluations += t.ExactEvaluations;
            storedLargest = std::max(storedLargest, t.Stored.Largest);
            unroundedLargest = std::max(unroundedLargest, t.Unrounded.Largest);
        }
        const double storedFloor = storedLargest - 2 * StoredMargin(storedLargest);
        const double unroundedFloor = unroundedLargest - 2 * UnroundedMargin(unroundedLargest);
        // Every candidate above the floors, in the check's order.
        std::vector<std::uint64_t> candidates;
        for (const auto& chunk : tallies) {
            if (chunk.empty())
                continue;
            for (const TCandidate& c : chunk[k].Stored.List)
                if (c.Approximate >= storedFloor)
                    candidates.push_back(c.Index);
            for (const TCandidate& c : chunk[k].Unrounded.List)
                if (c.Approximate >= unroundedFloor)
                    candidates.push_back(c.Index);
        }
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
                haveStored = true;
            }
            if (!haveUnrounded || m.UnroundedUlps > row.MaxUnroundedUlps) {
                row.MaxUnroundedUlps = m.UnroundedUlps;
                row.MaxUnroundedArgument = x;
                haveUnrounded = true;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace accuracy
