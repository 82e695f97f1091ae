#include "accuracy/SingleCheck.h"

#include "accuracy/ExactMeasure.h"
#include "accuracy/SingleChunk.h"
#include "accuracy/SingleTally.h"
#include "platform/FloatingPoint.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <string>

namespace accuracy {

using namespace single;

namespace {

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

}  // namespace

TFastRounding RoundReference(TFixed reference) { return Completed(RoundInIntegers(reference)); }

TRoundingDecision DecideRounding(TFixed reference, float stored)
{
    const TFastRounding fast = RoundReference(reference);
    if (!fast.Decided)
        return TRoundingDecision::Undecided;
    return stored == fast.Rounded ? TRoundingDecision::Correct : TRoundingDecision::Incorrect;
}

std::string SingleMethod(TSingleRange range)
{
    return (range.First == 0 && range.Count == SingleArgumentCount
                ? std::string("every float in [-1, 1], both zeros")
                : std::to_string(range.Count) + (range.Count == 1 ? " float" : " floats") + " from index " +
                      std::to_string(range.First) + " (+0 up to 1, then -0 down to -1)") +
           "; a fixed-point reference with an error below 2^-100 decides the rounding, MPFR where "
           "it cannot and for the largest errors";
}

std::vector<TAccuracyRow> CheckSingle(const std::vector<TAccuracyRoutine<float>>& routines, TSingleRange range,
                                      const TRunControl& control, TSingleBookkeeping bookkeeping,
                                      TSingleProfile profiled, TRounding rounding)
{
    const bool directed = rounding != TRounding::Nearest;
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
        // Every routine is first taken to give the results of the first one
        // of its form, whose tally keeps what its own would keep.
        std::vector<std::size_t> leaders(routineCount, 0);
        for (std::size_t k = 0; k < routineCount; ++k) {
            const bool unrounded = routines[k].Routine.ReturnsUnrounded();
            tallies[k].KeepsUnrounded = unrounded;
            leaders[k] = k;
            for (std::size_t j = 0; j < k; ++j)
                if (routines[j].Routine.ReturnsUnrounded() == unrounded) {
                    leaders[k] = j;
                    break;
                }
        }
        const bool fast = bookkeeping == TSingleBookkeeping::Fast;
        if (directed) {
            CheckChunkDirected(routines, first, count, control, tallies, leaders, rounding, fast,
                               profiled == TSingleProfile::Kept);
        } else {
            CheckChunk(routines, first, count, control, tallies, leaders, fast, profiled == TSingleProfile::Kept);
        }
        const std::lock_guard<std::mutex> lock(merging);
        for (std::size_t k = 0; k < routineCount; ++k)
            merged[k].Merge(tallies[leaders[k]]);
    });

    // The re-measurement calls the routines again, under the same control
    // word as the workers, so they return the same results.
    platform::Set8087CW(platform::DefaultFpuControlWord);
    std::vector<TAccuracyRow> rows;
    TExactArcCos<float> exact(MpfrRounding(rounding));
    // What a caller in the mode gets and keeps at x, as the chunks had it.
    auto call = [&](std::size_t k, float x, float& stored) {
        long double y;
        {
            const TRoundingScope mode(rounding, routines[k].Routine.ReturnsUnrounded());
            y = routines[k].Routine(x);
        }
        stored = StoreRounded<float>(y, rounding);
        return y;
    };
    for (std::size_t k = 0; k < routineCount; ++k) {
        TAccuracyRow row;
        row.Routine = routines[k].Name;
        row.Precision = TPrecision::Single;
        row.Unrounded = routines[k].Routine.ReturnsUnrounded();
        row.Complete = complete;
        row.Method = SingleMethod(range);
        const TMerged& t = merged[k];
        row.Arguments = t.Checked;
        row.Rounding = rounding;
        row.NotCorrectlyRounded = t.NotCorrectlyRounded;
        row.WrongSide = t.WrongSide;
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
            float stored;
            const long double y = call(k, x, stored);
            exact.SetArgument(x);
            const TExactMeasure m = exact.Measure(stored, y);
            ++row.ExactEvaluations;
            if (!haveStored || m.StoredUlps > row.MaxStoredUlps) {
                row.MaxStoredUlps = m.StoredUlps;
                row.MaxStoredArgument = x;
                row.MaxStoredResult = stored;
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
                float stored;
                const long double y = call(k, x, stored);
                exact.SetArgument(x);
                profile.Max[b] = exact.Measure(stored, y).StoredUlps;
                ++row.ExactEvaluations;
            }
        row.Profile = profile.Profile();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace accuracy
