#include "accuracy/SingleCheck.h"

#include "accuracy/ExactMeasure.h"
#include "accuracy/RoutineFault.h"
#include "platform/FloatingPoint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace accuracy {
namespace {

constexpr std::uint64_t ChunkSize = 1u << 20;
constexpr std::uint64_t CancelCheckInterval = 1u << 14;

struct TCandidate {
    std::uint64_t Index;
    long double Approximate;
};

// How far an approximate error may be from the exact one. Stored: the
// reference's 2^-100 is below 2^-65 ulp of a float result (every float
// arccos but arccos 1 is above 2^-12), the remainder is kept to 2^-65 ulp,
// and the subtraction and scaling add a relative 2^-64 each; MPFR's own
// figures are rounded to a relative 2^-64. Unrounded: those 2^-65 ulp of a
// float are 2^-25 ulp of a 64-bit significand.
long double StoredMargin(long double error)
{
    return std::isinf(error) ? 0 : 0x1p-62L * (1 + error);
}
long double UnroundedMargin(long double error)
{
    return std::isinf(error) ? 0 : 0x1p-23L + 0x1p-62L * error;
}

// The arguments whose approximate errors come within twice the margin of
// the largest one. Near 0 arccos changes by less than the margin for
// millions of consecutive floats, whose approximate errors are then equal;
// the list keeps the Limit largest, the first argument first among equal
// ones, so the reported argument is one whose error is the largest to
// within the margin, and the same at every thread count.
class TCandidates {
public:
    static constexpr std::size_t Limit = 64;

    explicit TCandidates(long double (*margin)(long double)) : Margin(margin) {}

    void Offer(std::uint64_t index, long double approximate)
    {
        if (approximate > Largest) {
            Largest = approximate;
            Floor = Largest - 2 * Margin(Largest);
        }
        // Once Limit candidates at least as large, and earlier, are held, a
        // new one can never be kept: drop it now. Near 0, where millions of
        // errors are equal, this saves a sort every few hundred arguments.
        if (approximate >= Floor && !(approximate <= Full)) {
            List.push_back({index, approximate});
            if (List.size() >= 4 * Limit)
                Prune();
        }
    }
    void Prune()
    {
        const long double floor = Floor;
        std::erase_if(List, [floor](const TCandidate& c) { return !(c.Approximate >= floor); });
        if (List.size() > Limit) {
            std::partial_sort(List.begin(), List.begin() + Limit, List.end(),
                              [](const TCandidate& a, const TCandidate& b) {
                                  return a.Approximate > b.Approximate ||
                                         (a.Approximate == b.Approximate && a.Index < b.Index);
                              });
            List.resize(Limit);
        }
        Full = -1;
        if (List.size() == Limit)
            Full = std::min_element(List.begin(), List.end(), [](const TCandidate& a, const TCandidate& b) {
                       return a.Approximate < b.Approximate;
                   })->Approximate;
    }

    long double (*Margin)(long double);
    long double Largest = -1;
    long double Floor = -1;
    long double Full = -1;  // the smallest of Limit held candidates; -1 while fewer are held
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

// 2^e as a long double, from its bits (|e| < 16000).
inline long double PowerOfTwo(int e)
{
    long double value = 0;
    const std::uint64_t significand = std::uint64_t(1) << 63;
    const auto exponent = static_cast<std::uint16_t>(16383 + e);
    std::memcpy(&value, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &exponent, sizeof exponent);
    return value;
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
        const TFastRounding fast = RoundReference(reference(x));
        // Errors in ulps from the rounded reference and the remainder:
        // (result - exact) / ulp = (result - Rounded) / ulp - Remainder, where
        // result - Rounded is exact in long double for any result within a
        // factor 2 of it and correct to a relative 2^-64 beyond.
        const long double storedScale = PowerOfTwo(-fast.UlpExponent);
        const long double unroundedScale = PowerOfTwo(40 - fast.UlpExponent);
        const long double storedRemainder = fast.Remainder;
        const long double unroundedRemainder = fast.Remainder * 0x1p40L;
        bool exactSet = false;
        std::size_t k = 0;
        try {
            for (; k < routineCount; ++k) {
                TTally& tally = tallies[k];
                const long double y = routines[k].Routine(x);
                const float stored = static_cast<float>(y);
                ++tally.Checked;
                if (fast.Decided && !std::isnan(y)) {
                    tally.NotCorrectlyRounded += stored != fast.Rounded ? 1 : 0;
                    const long double rounded = fast.Rounded;
                    tally.Stored.Offer(index, std::fabs((stored - rounded) * storedScale - storedRemainder));
                    tally.Unrounded.Offer(index, std::fabs((y - rounded) * unroundedScale - unroundedRemainder));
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
            }
        } catch (const platform::EMathError& fault) {
            ThrowRoutineFault(fault, routines[k].Name, TPrecision::Single, x);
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

TFastRounding RoundReference(TFixed reference)
{
    TFastRounding result;
    if (reference < SmallestFastReference)
        return result;
    // Within the bound of the reference the binade must be one, so that the
    // float spacing there is the exact value's ulp.
    const int top = TopBit(reference);
    if (TopBit(reference - FixedErrorBound) != top || TopBit(reference + FixedErrorBound) != top)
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
    result.UlpExponent = shift - FixedFractionBits;
    // Exact: the multiple has at most 25 bits and 2^UlpExponent is normal.
    result.Rounded = static_cast<float>(static_cast<long double>(static_cast<std::int64_t>(multiple)) *
                                        PowerOfTwo(result.UlpExponent));
    // To a relative 2^-64, so within 2^-65 ulp.
    result.Remainder = static_cast<long double>(remainder) * PowerOfTwo(-shift);
    return result;
}

TRoundingDecision DecideRounding(TFixed reference, float stored)
{
    const TFastRounding fast = RoundReference(reference);
    if (!fast.Decided)
        return TRoundingDecision::Undecided;
    return stored == fast.Rounded ? TRoundingDecision::Correct : TRoundingDecision::Incorrect;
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
        row.Unrounded = routines[k].Routine.ReturnsUnrounded();
        row.Complete = complete;
        row.Method = (range.First == 0 && range.Count == SingleArgumentCount
                          ? std::string("every float in [-1, 1], both zeros")
                          : std::to_string(range.Count) + (range.Count == 1 ? " float" : " floats") + " from index " +
                                std::to_string(range.First) + " (+0 up to 1, then -0 down to -1)") +
                     "; a fixed-point reference with an error below 2^-100 decides the rounding, MPFR where "
                     "it cannot and for the largest errors";
        long double storedLargest = -1, unroundedLargest = -1;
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
        const long double storedFloor = storedLargest - 2 * StoredMargin(storedLargest);
        const long double unroundedFloor = unroundedLargest - 2 * UnroundedMargin(unroundedLargest);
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
