#include "accuracy/SampleCheck.h"

#include "accuracy/ExactMeasure.h"
#include "accuracy/RoutineFault.h"
#include "accuracy/SampleArguments.h"
#include "accuracy/WideArcCos.h"
#include "accuracy/WorstCaseSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

namespace accuracy {
namespace {

constexpr std::size_t ChunkSize = 1024;
// The fast way's largest: a chunk's tallies and gates cost as much to set
// up as a thousand of its arguments.
constexpr std::size_t FastChunkSize = 16384;
constexpr std::size_t ClassCount = static_cast<std::size_t>(TArgumentClass::Range) + 1;

// The largest error and its argument; among equal errors the first in the
// check's order, so that merging in any order gives the same.
template <class T>
struct TWorst {
    long double Ulps = -1;
    std::uint64_t Order = std::numeric_limits<std::uint64_t>::max();
    T Argument = 0;
    long double Result = 0;  // the result measured there

    void Offer(long double ulps, std::uint64_t order, T x, long double result)
    {
        if (ulps > Ulps || (ulps == Ulps && order < Order)) {
            Ulps = ulps;
            Order = order;
            Argument = x;
            Result = result;
        }
    }
};

template <class T>
struct TTally {
    std::array<std::uint64_t, ClassCount> Arguments{};
    std::array<std::uint64_t, ClassCount> NotCorrectlyRounded{};
    std::uint64_t WrongSide = 0;
    TWorst<T> Stored, Unrounded;
    TSearchStarts<T> StoredStarts, UnroundedStarts;
    TProfileTally<T> Profile;

    // y is the routine's result as returned, stored what a caller keeps.
    void Add(TArgumentClass kind, const TExactMeasure& m, std::uint64_t order, T x, long double y, T stored,
             bool unrounded)
    {
        Profile.Note(ProfileBinsOf(x), m.StoredUlps, order, x);
        const auto c = static_cast<std::size_t>(kind);
        ++Arguments[c];
        NotCorrectlyRounded[c] += m.CorrectlyRounded ? 0 : 1;
        WrongSide += m.WrongSide ? 1 : 0;
        Stored.Offer(m.StoredUlps, order, x, stored);
        StoredStarts.Offer(m.StoredUlps, order, x);
        Unrounded.Offer(m.UnroundedUlps, order, x, y);
        if (unrounded)
            UnroundedStarts.Offer(m.UnroundedUlps, order, x);
    }

    // An argument whose errors change no figure: its counts alone.
    void Count(TArgumentClass kind, bool correctlyRounded)
    {
        const auto c = static_cast<std::size_t>(kind);
        ++Arguments[c];
        NotCorrectlyRounded[c] += correctlyRounded ? 0 : 1;
    }

    void Merge(const TTally& other)
    {
        for (std::size_t c = 0; c < ClassCount; ++c) {
            Arguments[c] += other.Arguments[c];
            NotCorrectlyRounded[c] += other.NotCorrectlyRounded[c];
        }
        WrongSide += other.WrongSide;
        Stored.Offer(other.Stored.Ulps, other.Stored.Order, other.Stored.Argument, other.Stored.Result);
        Unrounded.Offer(other.Unrounded.Ulps, other.Unrounded.Order, other.Unrounded.Argument, other.Unrounded.Result);
        StoredStarts.Merge(other.StoredStarts);
        UnroundedStarts.Merge(other.UnroundedStarts);
        Profile.Merge(other.Profile);
    }
};

// What an argument's errors must reach to change a tally: each figure the
// tally keeps of them as it stands, a bin's largest error, the largest error
// and the search starts' gates. Every one only grows as arguments are
// added, and an error below all of them (strictly: an equal one could win
// by its order) leaves the tally as it is, now and whatever is added later.
// So the gates of any tally of some of the arguments, raised by those of
// another, hold for the whole check: an argument whose errors lie below
// them changes no figure of the merged rows, only the counts.
//
// A gate is kept as a double at or below it (rounded down), which proves
// less only where an error lies within a double's rounding of a figure,
// and each bin's gates of all routines side by side: an argument's lookups
// share a cache line.
class TGates {
public:
    TGates(std::size_t routines, int bins)
        : Routines(routines), StoredScalar(routines, -1), UnroundedScalar(routines, -1), Bins(bins * routines, -1)
    {
    }

    template <class T>
    void Raise(std::size_t k, const TTally<T>& t, bool unrounded, TProfileBins bins)
    {
        RaiseScalars(k, t, unrounded);
        RaiseBin(k, bins.Linear, t.Profile.Max[bins.Linear]);
        if (bins.NearEnd >= 0)
            RaiseBin(k, bins.NearEnd, t.Profile.Max[bins.NearEnd]);
    }
    template <class T>
    void RaiseAll(std::size_t k, const TTally<T>& t, bool unrounded)
    {
        RaiseScalars(k, t, unrounded);
        for (std::size_t b = 0; b < t.Profile.Max.size(); ++b)
            RaiseBin(k, static_cast<int>(b), t.Profile.Max[b]);
    }
    double StoredGate(std::size_t k, TProfileBins bins) const
    {
        const double gate = std::min(StoredScalar[k], Bins[bins.Linear * Routines + k]);
        return bins.NearEnd >= 0 ? std::min(gate, Bins[bins.NearEnd * Routines + k]) : gate;
    }
    double UnroundedGate(std::size_t k) const { return UnroundedScalar[k]; }

private:
    // The largest double at most `value` (the largest finite one for a
    // finite value beyond: converting it would overflow, which the
    // routines' control word traps).
    static double Below(long double value)
    {
        constexpr double largest = std::numeric_limits<double>::max();
        if (value > largest && value != std::numeric_limits<long double>::infinity())
            return largest;
        const double d = static_cast<double>(value);
        return d > value ? std::nextafter(d, -std::numeric_limits<double>::infinity()) : d;
    }
    template <class T>
    void RaiseScalars(std::size_t k, const TTally<T>& t, bool unrounded)
    {
        const long double stored = std::min(t.Stored.Ulps, t.StoredStarts.Gate());
        const long double unroundedGate =
            unrounded ? std::min(t.Unrounded.Ulps, t.UnroundedStarts.Gate()) : t.Unrounded.Ulps;
        StoredScalar[k] = std::max(StoredScalar[k], Below(stored));
        UnroundedScalar[k] = std::max(UnroundedScalar[k], Below(unroundedGate));
    }
    void RaiseBin(std::size_t k, int bin, long double value)
    {
        double& gate = Bins[bin * Routines + k];
        gate = std::max(gate, Below(value));
    }

    std::size_t Routines;
    std::vector<double> StoredScalar, UnroundedScalar, Bins;
};

// Bit for bit, -0 apart from +0.
template <class T>
bool Same(T a, T b)
{
    // The comparison alone would treat the two zeros as equal, so the sign bit tells them apart.
    return a == b && std::signbit(a) == std::signbit(b);
}

// The classes of the seeded arguments, which must be a set of
// SampleArguments: its fixed part first, then the random samples.
template <class T>
std::vector<TClassCount> ClassesOf(const std::vector<T>& arguments)
{
    // Asking for 0 samples leaves just the fixed part, which serves as the expected prefix.
    const std::vector<T> fixed = SampleArguments<T>(0);
    // The size is tested first because std::equal reads as many arguments as the fixed part has.
    // The random samples after the prefix are not compared.
    if (arguments.size() < fixed.size() || !std::equal(fixed.begin(), fixed.end(), arguments.begin(), Same<T>))
        throw std::invalid_argument("the sampled check takes the arguments of SampleArguments");
    // Whatever follows the fixed part is the sample count: 100000 arguments beyond it give the
    // classes of SampleArguments(100000).
    return SampleClasses<T>(arguments.size() - fixed.size());
}

// The routine's result at x in the mode, as returned.
template <class T>
long double CallIn(TRounding rounding, const TAccuracyRoutine<T>& routine, T x)
{
    const TRoundingScope mode(rounding, routine.Routine.ReturnsUnrounded());
    return routine.Routine(x);
}

// The check over the arguments at(0), at(1), ... in the parts of layout,
// the first announced of them counted in the progress; the local search
// after them when searched, and each row's counts by the classes given.
template <class T, class TAt>
std::vector<TAccuracyRow> CheckOver(const std::vector<TAccuracyRoutine<T>>& routines,
                                    const std::vector<TClassCount>& layout, std::size_t announced, const TAt& at,
                                    bool searched, const std::vector<TArgumentClass>& rowClasses,
                                    const std::string& method, const TRunControl& control, TRounding rounding,
                                    TReferenceWay way)
{
    const std::size_t routineCount = routines.size();
    std::vector<std::size_t> classEnds;
    for (const TClassCount& part : layout)
        classEnds.push_back((classEnds.empty() ? 0 : classEnds.back()) + part.Arguments);
    const std::size_t total = classEnds.empty() ? 0 : classEnds.back();

    std::vector<TTally<T>> tallies(routineCount);
    std::mutex merging;
    const bool fast =
        rounding == TRounding::Nearest &&
        (way == TReferenceWay::Fast || (way == TReferenceWay::Automatic && total >= FastReferenceArguments));
    // The gates of what the chunks merged so far hold, under merging.
    TGates mergedGates(fast ? routineCount : 0, ProfileBinCountOf<T>);
    std::vector<char> returnsUnrounded(routineCount);
    for (std::size_t k = 0; k < routineCount; ++k)
        returnsUnrounded[k] = routines[k].Routine.ReturnsUnrounded() ? 1 : 0;
    if (fast)
        TWideArcCos::Instance();  // built before the threads start
    // The fast way's chunks as large as leaves every thread some four of them.
    const std::size_t threads = control.Threads > 0 ? control.Threads : UsableProcessorCount();
    const std::size_t chunkSize =
        fast ? std::clamp(total / (4 * std::max<std::size_t>(threads, 1)) / ChunkSize * ChunkSize, ChunkSize,
                          FastChunkSize)
             : ChunkSize;
    const std::size_t chunks = (total + chunkSize - 1) / chunkSize;
    bool complete = RunChunks(chunks, control, [&](std::size_t chunk) {
        std::vector<TTally<T>> tally(routineCount);
        TExactArcCos<T> exact(MpfrRounding(rounding));
        std::vector<long double> results(routineCount);
        TGates gates(0, 0);
        if (fast) {
            const std::lock_guard<std::mutex> lock(merging);
            gates = mergedGates;
        }
        const std::size_t end = std::min(total, (chunk + 1) * chunkSize);
        // The progress counts the seeded arguments, which the run announced,
        // a chunk at a time: one counter added to by every thread at every
        // argument cost as much as the tallies.
        const auto announce = [&](std::size_t upTo) {
            const std::size_t seeded = std::min(upTo, announced);
            if (control.Done != nullptr && seeded > chunk * chunkSize)
                control.Done->fetch_add(seeded - chunk * chunkSize, std::memory_order_relaxed);
        };
        std::size_t part = std::upper_bound(classEnds.begin(), classEnds.end(), chunk * chunkSize) - classEnds.begin();
        for (std::size_t i = chunk * chunkSize; i < end; ++i) {
            while (i >= classEnds[part])
                ++part;
            const T x = at(i);
            if (fast)
                exact.Enclose(x);
            else
                exact.SetArgument(x);
            const TProfileBins bins = ProfileBinsOf(x);
            std::size_t k = 0;
            try {
                // Every routine's result first: the tests of their errors
                // are then independent of each other, and overlap.
                for (; k < routineCount; ++k)
                    results[k] = CallIn(rounding, routines[k], x);
            } catch (const platform::EMathError& fault) {
                ThrowRoutineFault(fault, routines[k].Name, TPrecisionOf<T>::value, x);
            }
            for (k = 0; k < routineCount; ++k) {
                const long double y = results[k];
                const T stored = StoreRounded<T>(y, rounding);
                if (fast && exact.BelowGates(stored, y, gates.StoredGate(k, bins), gates.UnroundedGate(k))) {
                    tally[k].Count(layout[part].Class, stored == exact.CorrectlyRounded());
                    continue;
                }
                tally[k].Add(layout[part].Class, exact.Measure(stored, y), i, x, y, stored, returnsUnrounded[k] != 0);
                if (fast)
                    gates.Raise(k, tally[k], returnsUnrounded[k] != 0, bins);
            }
            if (Cancelled(control)) {
                announce(i + 1);
                return;
            }
        }
        announce(end);
        const std::lock_guard<std::mutex> lock(merging);
        for (std::size_t k = 0; k < routineCount; ++k) {
            tallies[k].Merge(tally[k]);
            if (fast)
                mergedGates.RaiseAll(k, tallies[k], routines[k].Routine.ReturnsUnrounded());
        }
    });

    // The local search, a routine a task: its steps depend on what it found,
    // so each routine's search runs in order on one thread.
    std::vector<TSearchSummary> searches(routineCount);
    if (complete && searched)
        complete = RunChunks(routineCount, control, [&](std::size_t k) {
            const TAccuracyRoutine<T>& routine = routines[k];
            const bool unrounded = routine.Routine.ReturnsUnrounded();
            TTally<T>& tally = tallies[k];
            TSearchSummary& summary = searches[k];
            summary.Ran = true;
            TExactArcCos<T> exact(MpfrRounding(rounding));
            std::map<TArgumentIndex, TExactMeasure> measured;
            auto measure = [&](T x) -> const TExactMeasure& {
                const TArgumentIndex index = ArgumentIndex(x);
                const auto found = measured.find(index);
                if (found != measured.end())
                    return found->second;
                long double y;
                try {
                    y = CallIn(rounding, routine, x);
                } catch (const platform::EMathError& fault) {
                    ThrowRoutineFault(fault, routine.Name, TPrecisionOf<T>::value, x);
                }
                exact.SetArgument(x);
                const T stored = StoreRounded<T>(y, rounding);
                const TExactMeasure m = exact.Measure(stored, y);
                // After every argument before it in the check's order.
                tally.Add(TArgumentClass::LocalSearch, m, total + measured.size(), x, y, stored, false);
                return measured.emplace(index, m).first->second;
            };
            const auto stop = [&] { return Cancelled(control); };
            // The starts of both, taken before either search adds to them.
            const std::vector<TSearchStart<T>> storedStarts = tally.StoredStarts.Starts();
            const std::vector<TSearchStart<T>> unroundedStarts =
                unrounded ? tally.UnroundedStarts.Starts() : std::vector<TSearchStart<T>>{};
            for (const bool ofUnrounded : {false, true})
                for (const TSearchStart<T>& start : ofUnrounded ? unroundedStarts : storedStarts) {
                    const TLocalSearchResult<T> result = LocalSearch<T>(
                        start.Argument, start.Ulps,
                        [&](T x) { return ofUnrounded ? measure(x).UnroundedUlps : measure(x).StoredUlps; }, stop);
                    ++summary.Starts;
                    summary.Converged += result.Converged ? 1 : 0;
                    summary.Steps += result.Steps;
                }
        });

    std::vector<TAccuracyRow> rows;
    for (std::size_t k = 0; k < routineCount; ++k) {
        const TTally<T>& t = tallies[k];
        TAccuracyRow row;
        row.Routine = routines[k].Name;
        row.Precision = TPrecisionOf<T>::value;
        row.Unrounded = routines[k].Routine.ReturnsUnrounded();
        row.Method = method;
        row.Complete = complete;
        row.Rounding = rounding;
        row.WrongSide = t.WrongSide;
        for (const TArgumentClass kind : rowClasses) {
            const auto c = static_cast<std::size_t>(kind);
            row.Classes.push_back({kind, t.Arguments[c], t.NotCorrectlyRounded[c]});
            row.Arguments += t.Arguments[c];
            row.NotCorrectlyRounded += t.NotCorrectlyRounded[c];
        }
        row.MaxStoredUlps = std::max(t.Stored.Ulps, 0.0L);
        row.MaxStoredArgument = t.Stored.Argument;
        row.MaxUnroundedUlps = std::max(t.Unrounded.Ulps, 0.0L);
        row.MaxUnroundedArgument = t.Unrounded.Argument;
        // A check without arguments has no worst one.
        if (t.Stored.Ulps >= 0)
            row.MaxStoredResult = t.Stored.Result;
        if (t.Unrounded.Ulps >= 0)
            row.MaxUnroundedResult = t.Unrounded.Result;
        row.ExactEvaluations = row.Arguments;
        row.Search = searches[k];
        row.Profile = t.Profile.Profile();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

template <class T>
std::vector<TAccuracyRow> CheckSamples(const std::vector<TAccuracyRoutine<T>>& routines,
                                       const std::vector<T>& arguments, const std::string& method,
                                       const TRunControl& control, TRounding rounding, TReferenceWay way)
{
    // The seeded arguments, then the binade edges, in one order.
    std::vector<TClassCount> layout = ClassesOf(arguments);
    const std::vector<T> edges = BinadeEdgeArguments<T>();
    layout.push_back({TArgumentClass::BinadeEdges, edges.size(), 0});
    const auto at = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : edges[i - arguments.size()]; };
    return CheckOver<T>(routines, layout, arguments.size(), at, true,
                        {TArgumentClass::Sweep, TArgumentClass::HardRegion, TArgumentClass::Neighbours,
                         TArgumentClass::Random, TArgumentClass::BinadeEdges, TArgumentClass::LocalSearch},
                        method, control, rounding, way);
}

template <class T>
std::vector<TAccuracyRow> CheckRange(const std::vector<TAccuracyRoutine<T>>& routines, const TArgumentRange& range,
                                     TIndexSpan span, const std::string& method, const TRunControl& control,
                                     TRounding rounding, TReferenceWay way)
{
    if (range.Precision() != TPrecisionOf<T>::value || span.First + span.Count > range.Arguments())
        throw std::invalid_argument("a range check beyond its range or of another precision");
    const auto at = [&](std::size_t i) { return ArgumentOfPattern<T>(range.PatternAt(span.First + i)); };
    return CheckOver<T>(routines, {{TArgumentClass::Range, span.Count, 0}}, span.Count, at, false,
                        {TArgumentClass::Range}, method, control, rounding, way);
}

template std::vector<TAccuracyRow> CheckRange<double>(const std::vector<TAccuracyRoutine<double>>&,
                                                      const TArgumentRange&, TIndexSpan, const std::string&,
                                                      const TRunControl&, TRounding, TReferenceWay);
template std::vector<TAccuracyRow> CheckRange<long double>(const std::vector<TAccuracyRoutine<long double>>&,
                                                           const TArgumentRange&, TIndexSpan, const std::string&,
                                                           const TRunControl&, TRounding, TReferenceWay);
template std::vector<TAccuracyRow> CheckSamples<double>(const std::vector<TAccuracyRoutine<double>>&,
                                                        const std::vector<double>&, const std::string&,
                                                        const TRunControl&, TRounding, TReferenceWay);
template std::vector<TAccuracyRow> CheckSamples<long double>(const std::vector<TAccuracyRoutine<long double>>&,
                                                             const std::vector<long double>&, const std::string&,
                                                             const TRunControl&, TRounding, TReferenceWay);

}  // namespace accuracy
