#include "accuracy/SingleChunk.h"

#include "accuracy/ExactMeasure.h"
#include "accuracy/RoutineFault.h"
#include "accuracy/SingleOrder.h"
#include "platform/FloatingPoint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>

namespace accuracy::single {

namespace {

constexpr std::uint64_t CancelCheckInterval = 1u << 14;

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

    // Whether an argument of this rounding, remainder and bins has its
    // errors decided as the previous one's.
    bool Repeats(const TIntegerRounding& rounding, const TReferenceUlps& ulps, const TProfileBins& bins) const
    {
        return Valid && RoundedBits == rounding.RoundedBits && Shift == rounding.Shift &&
               Remainder == ulps.RemainderWord() && Bins.Linear == bins.Linear && Bins.NearEnd == bins.NearEnd;
    }

    // The argument just tallied, when the fast path decided it with a
    // remainder made (`decided`); else no argument repeats it.
    void Remember(bool decided, const TIntegerRounding& rounding, const TReferenceUlps& ulps, const TProfileBins& bins)
    {
        Valid = decided && ulps.HaveRemainder();
        if (Valid) {
            RoundedBits = rounding.RoundedBits;
            Shift = rounding.Shift;
            Remainder = ulps.RemainderWord();
            Bins = bins;
        }
    }
};

// A routine that has given its leader's results, bit for bit, at every
// argument of the chunk so far has its leader's tally, which is what its
// own would be: until its first other result, only the leader's is kept.
// At a result that differs it takes a copy of the leader's and goes on
// alone.
void PartFromLeaders(const long double* results, std::size_t routineCount, std::vector<TTally>& tallies,
                     std::vector<std::size_t>& leaders)
{
    for (std::size_t r = 1; r < routineCount; ++r)
        if (leaders[r] != r && !(BitsAt(results[r]) == BitsAt(results[leaders[r]]))) {
            tallies[r] = tallies[leaders[r]];
            leaders[r] = r;
        }
}

// The start of each block: the progress counted and a cancel looked for
// every CancelCheckInterval arguments; false when the run is cancelled.
bool GoOnAtBlock(std::uint64_t n, const TRunControl& control)
{
    if (n % CancelCheckInterval == 0 && n > 0) {
        if (control.Done != nullptr)
            control.Done->fetch_add(CancelCheckInterval, std::memory_order_relaxed);
        if (Cancelled(control))
            return false;
    }
    return true;
}

// The end of a chunk: the leaders' lists pruned, the rest of the progress
// counted.
void FinishChunk(std::uint64_t count, const TRunControl& control, std::size_t routineCount,
                 std::vector<TTally>& tallies, const std::vector<std::size_t>& leaders)
{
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

// Tallies the results of one argument of the block, of its first routines:
// the rounding decided by the reference and the errors offered to the lists
// where the fast path takes them, MPFR where the reference cannot decide.
template <bool Profiled>
void TallyArgument(const std::vector<TAccuracyRoutine<float>>& routines, const TBlock& block, std::size_t i,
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
            repeats = previous.Repeats(rounding, ulps, bins);
        return repeats == 1;
    };
    PartFromLeaders(results, routineCount, tallies, leaders);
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
                    TallyRepeat(tally);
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
                TallyErrors<Profiled>(tally, index, x, bins, stored == ulps.Rounded(), ulps.StoredUlps(stored),
                                      ulps.UnroundedUlps(y));
                continue;
            }
            if (!exactSet) {
                exact.SetArgument(x);
                exactSet = true;
            }
            const TExactMeasure m = exact.Measure(stored, y);
            ++tally.ExactEvaluations;
            TallyErrors<Profiled>(tally, index, x, bins, m.CorrectlyRounded, m.StoredUlps, m.UnroundedUlps);
        }
    } catch (const platform::EMathError& fault) {
        ThrowRoutineFault(fault, routines[k].Name, TPrecision::Single, x);
    }
    previous.Remember(binade.Valid, rounding, ulps, bins);
}

// A block at a time: first every routine on every argument, then the
// references, then the tallies. The routines spend their time in FPATAN,
// which other work does not overlap here; in a run of their own, the
// references' long chains of multiplications (and the tallies) of
// different arguments overlap each other instead. What the lists see, and
// in what order, is as if each result were tallied right after its call.
template <bool Profiled>
void CheckChunkOf(const std::vector<TAccuracyRoutine<float>>& routines, std::uint64_t first, std::uint64_t count,
                  const TRunControl& control, std::vector<TTally>& tallies, std::vector<std::size_t>& leaders,
                  bool fast)
{
    const TFixedArcCos& reference = TFixedArcCos::Instance();
    TExactArcCos<float> exact;
    const std::size_t routineCount = routines.size();
    TBlock block(routineCount);
    TPreviousArgument previous;
    const bool blockCall = routineCount == 1 && routines[0].Block != nullptr;
    for (std::uint64_t n = 0; n < count; n += BlockSize) {
        if (!GoOnAtBlock(n, control))
            return;
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, count - n));
        block.First = first + n;
        std::size_t i = 0, k = 0;
        try {
            if (blockCall) {
                // i: the calls done, as a fault leaves it.
                for (std::size_t j = 0; j < size; ++j)
                    block.X[j] = SingleArgument(block.First + j);
                routines[0].Block(block.X, block.Results.data(), size, &i);
            } else {
                for (; i < size; ++i) {
                    const float x = SingleArgument(block.First + i);
                    block.X[i] = x;
                    long double* results = &block.Results[i * routineCount];
                    for (k = 0; k < routineCount; ++k)
                        results[k] = routines[k].Routine(x);
                }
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
                TallyArgument<Profiled>(routines, block, j, j < i ? routineCount : k, tallies, leaders, exact, fast,
                                        previous);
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
            TallyArgument<Profiled>(routines, block, i, routineCount, tallies, leaders, exact, fast, previous);
    }
    FinishChunk(count, control, routineCount, tallies, leaders);
}

template <bool Profiled>
void CheckChunkDirectedOf(const std::vector<TAccuracyRoutine<float>>& routines, std::uint64_t first,
                          std::uint64_t count, const TRunControl& control, std::vector<TTally>& tallies,
                          std::vector<std::size_t>& leaders, TRounding rounding, bool fast)
{
    const TFixedArcCos& reference = TFixedArcCos::Instance();
    TExactArcCos<float> exact(MpfrRounding(rounding));
    const std::size_t routineCount = routines.size();
    TBlock block(routineCount);
    // Every arccos but that of 1 (0, which MPFR judges) is positive, so
    // toward zero is down.
    const bool up = rounding == TRounding::Up;
    const bool blockCall = routineCount == 1 && routines[0].Block != nullptr;
    TPreviousArgument previous;
    for (std::uint64_t n = 0; n < count; n += BlockSize) {
        if (!GoOnAtBlock(n, control))
            return;
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, count - n));
        block.First = first + n;
        std::size_t i = 0, k = 0;
        try {
            if (blockCall) {
                for (std::size_t j = 0; j < size; ++j)
                    block.X[j] = SingleArgument(block.First + j);
                const TRoundingScope mode(rounding, routines[0].Routine.ReturnsUnrounded());
                routines[0].Block(block.X, block.Results.data(), size, &i);
            } else {
                for (; i < size; ++i)
                    block.X[i] = SingleArgument(block.First + i);
                for (k = 0; k < routineCount; ++k) {
                    const TRoundingScope mode(rounding, routines[k].Routine.ReturnsUnrounded());
                    for (i = 0; i < size; ++i)
                        block.Results[i * routineCount + k] = routines[k].Routine(block.X[i]);
                }
            }
        } catch (const platform::EMathError& fault) {
            // The scope has put the program's control word back; the
            // handler's x87 state is emptied here.
            const std::exception_ptr pending = std::current_exception();
            platform::ResetFloatingPoint();
            try {
                std::rethrow_exception(pending);
            } catch (const platform::EMathError& f) {
                ThrowRoutineFault(f, routines[blockCall ? 0 : k].Name, TPrecision::Single, block.X[i]);
            }
        }
        reference(block.X, block.Reference, size);
        for (i = 0; i < size; ++i) {
            const std::uint64_t index = block.First + i;
            const float x = block.X[i];
            const TProfileBins bins = Profiled ? ProfileBinsOf(x) : TProfileBins{};
            const TFixed fixed = block.Reference[i];
            const TIntegerRounding nearest = RoundInIntegers(fixed);
            const TReferenceUlps ulps(fixed, nearest);
            std::uint32_t correctBits = 0;
            const bool decided = nearest.Decided && DirectedInIntegers(fixed, up, correctBits);
            const float correct = std::bit_cast<float>(correctBits);
            const long double* results = &block.Results[i * routineCount];
            PartFromLeaders(results, routineCount, tallies, leaders);
            // As CheckChunk asks it, once, when a result repeats.
            int repeats = -1;
            auto repeatsPrevious = [&] {
                if (repeats < 0)
                    repeats = previous.Repeats(nearest, ulps, bins);
                return repeats == 1;
            };
            bool exactSet = false;
            for (k = 0; k < routineCount; ++k) {
                if (leaders[k] != k)
                    continue;
                TTally& tally = tallies[k];
                const long double y = results[k];
                ++tally.Checked;
                if (decided && fast) {
                    const TExtendedBits bits = BitsAt(y);
                    const TQuietResult& quiet = tally.Quiet;
                    if (quiet.Valid && quiet.Result == bits && repeatsPrevious()) {
                        TallyRepeat(tally);
                        continue;
                    }
                    if (TakenByFastPath(bits)) {
                        TallyDirectedFast<Profiled>(tally, index, x, bins, ulps, bits, y, up, correctBits);
                        continue;
                    }
                }
                tally.Quiet.Valid = false;
                const float stored = StoreRounded<float>(y, rounding);
                if (decided && !std::isnan(y)) {
                    tally.WrongSide += OnWrongSide(MpfrRounding(rounding), stored, correct) ? 1 : 0;
                    TallyErrors<Profiled>(tally, index, x, bins, stored == correct, ulps.StoredUlps(stored),
                                          ulps.UnroundedUlps(y));
                    continue;
                }
                if (!exactSet) {
                    exact.SetArgument(x);
                    exactSet = true;
                }
                const TExactMeasure m = exact.Measure(stored, y);
                ++tally.ExactEvaluations;
                tally.WrongSide += m.WrongSide ? 1 : 0;
                TallyErrors<Profiled>(tally, index, x, bins, m.CorrectlyRounded, m.StoredUlps, m.UnroundedUlps);
            }
            previous.Remember(decided && fast, nearest, ulps, bins);
        }
    }
    FinishChunk(count, control, routineCount, tallies, leaders);
}

}  // namespace

void CheckChunkDirected(const std::vector<TAccuracyRoutine<float>>& routines, std::uint64_t first, std::uint64_t count,
                        const TRunControl& control, std::vector<TTally>& tallies, std::vector<std::size_t>& leaders,
                        TRounding rounding, bool fast, bool profiled)
{
    if (profiled)
        CheckChunkDirectedOf<true>(routines, first, count, control, tallies, leaders, rounding, fast);
    else
        CheckChunkDirectedOf<false>(routines, first, count, control, tallies, leaders, rounding, fast);
}

void CheckChunk(const std::vector<TAccuracyRoutine<float>>& routines, std::uint64_t first, std::uint64_t count,
                const TRunControl& control, std::vector<TTally>& tallies, std::vector<std::size_t>& leaders, bool fast,
                bool profiled)
{
    if (profiled)
        CheckChunkOf<true>(routines, first, count, control, tallies, leaders, fast);
    else
        CheckChunkOf<false>(routines, first, count, control, tallies, leaders, fast);
}

}  // namespace accuracy::single
