/*
 * Runs the accuracy check for each chosen rounding mode and precision and collects its rows, and
 * tells beforehand how many rows and arguments to expect. The routines of a precision are split by
 * place: those checked here share one pass over the arguments, while each one checked elsewhere
 * gets a pass of its own. Progress is a shared counter measured against AccuracyArgumentCount, so
 * that count has to follow the same split, range and slice as RunAccuracy. An unfinished check
 * gives no rows and ends the run, which then returns the rows of the checks before it.
 */
#include "accuracy/AccuracyRun.h"

#include "accuracy/AccuracyRoutines.h"
#include "accuracy/SampleCheck.h"
#include "platform/Exceptions.h"

#include <type_traits>

namespace accuracy {

namespace {

const TRoutineRegistry& RegistryOf(const TAccuracyOptions& options)
{
    return options.Routines ? *options.Routines : ArcCosRoutines();
}

// Every routine of T the options take, in the registry's order.
template <class T>
std::vector<TAccuracyRoutine<T>> RoutinesOf(const TAccuracyOptions& options)
{
    return AccuracyRoutines<T>(RegistryOf(options), options.Keep);
}

// The routines of T the options take, in the registry's order, by where
// they are checked: here, all at once, or each on its own by the options'
// checker (those from outside, when there is one).
template <class T>
struct TRoutinesByPlace {
    std::vector<TAccuracyRoutine<T>> Here;
    std::vector<TRoutine> Elsewhere;
};

// Keep is asked about the routine's own name, not the longer one AccuracyRoutineName makes for the
// table, and an empty Keep takes every routine. A worker routine goes to Elsewhere only when the
// options bring a checker; otherwise it joins the others in Here.
template <class T>
TRoutinesByPlace<T> ByPlace(const TAccuracyOptions& options)
{
    TRoutinesByPlace<T> split;
    for (const TRoutine& routine : RegistryOf(options).OfPrecision(TPrecisionOf<T>::value)) {
        if (options.Keep && !options.Keep(routine.Name))
            continue;
        if (options.CheckOutside && routine.InWorker())
            split.Elsewhere.push_back(routine);
        else
            split.Here.push_back({AccuracyRoutineName(routine), TRoutineCall<T>(routine)});
    }
    return split;
}

// Whether the options' range takes the place of T's arguments.
template <class T>
bool RangeOf(const TAccuracyOptions& options)
{
    // A range belongs to one precision. The other precisions asked for in the same run keep their
    // usual arguments.
    return options.Range && options.Range->Precision() == TPrecisionOf<T>::value;
}

// How many arguments one pass over T takes. For the sampled precisions, the set built with 0 draws
// gives the number of fixed points, to which the random draws are added: 1000 fixed points and 500
// samples make 1500. The slice applies to Single and to a range, not to a sampled set.
template <class T>
std::uint64_t ArgumentsOf(const TAccuracyOptions& options)
{
    if constexpr (std::is_same_v<T, float>)
        return SingleRangeOf(options).Count;
    else if (RangeOf<T>(options))
        return SliceOf(options.Range->Arguments(), options.Slice).Count;
    else
        return SampleArguments<T>(0).size() + options.Samples;
}

// A precision is checked when it is asked for and the filter leaves it a
// routine: an exhaustive pass over nothing would only cost minutes.
template <class T>
bool Checks(const TAccuracyOptions& options)
{
    return options.Precisions.Has(TPrecisionOf<T>::value) && !RoutinesOf<T>(options).empty();
}

}  // namespace

// The slice is an offset within the whole range, so its start is added to the range's own: a range
// that begins at index 100 with a part of 5 starting at 5 gives 5 indices from 105. A Single range
// in the options takes precedence over SingleRange.
TSingleRange SingleRangeOf(const TAccuracyOptions& options)
{
    const TSingleRange whole = RangeOf<float>(options) ? options.Range->SingleIndices() : options.SingleRange;
    const TIndexSpan part = SliceOf(whole.Count, options.Slice);
    return {whole.First + part.First, part.Count};
}

std::string RangeMethod(const TArgumentRange& range, TSlice slice)
{
    const TIndexSpan part = SliceOf(range.Arguments(), slice);
    const auto count = [](std::uint64_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); };
    std::string method =
        "every argument whose bit pattern lies in " + range.Text() + " (" + count(range.Arguments()) + ")";
    if (range.Skipped() != 0)
        method += ", " + std::to_string(static_cast<std::uint64_t>(range.Skipped())) +
                  " patterns in it that are no value (unnormals, pseudo-denormals) skipped";
    if (!slice.Whole()) {
        method += "; slice " + SliceText(slice) + ": " + count(part.Count);
        // An empty slice has no first or last pattern to name, and First + Count - 1 would point
        // before its start. A part of 5 from 5 names the patterns at 5 and 9.
        if (part.Count != 0)
            method += ", " + PatternText(range.PatternAt(part.First), range.Precision()) + " to " +
                      PatternText(range.PatternAt(part.First + part.Count - 1), range.Precision());
    }
    return method + "; no random draws, no search; every one measured with MPFR";
}

// One row for each routine and mode, wherever the routine is checked: 4 Single and 5 Double
// routines in 2 modes make 18. A lane fault adds a row that is not foreseen here, and a cancelled
// run gives fewer.
std::size_t AccuracyRowCount(const TAccuracyOptions& options)
{
    std::size_t rows = 0;
    for (const TPrecisionEntry& entry : PrecisionTable)
        if (options.Precisions.Has(entry.Precision))
            rows += ForPrecisionType(entry.Precision,
                                     [&](auto zero) { return RoutinesOf<decltype(zero)>(options).size(); });
    return rows * options.Roundings.size();
}

std::uint64_t AccuracyArgumentCount(const TAccuracyOptions& options)
{
    // The arguments of a precision once for the routines checked here
    // together, and once more for each routine checked on its own elsewhere.
    std::uint64_t total = 0;
    for (const TPrecisionEntry& entry : PrecisionTable) {
        ForPrecisionType(entry.Precision, [&](auto zero) {
            using T = decltype(zero);
            if (!Checks<T>(options))
                return;
            const TRoutinesByPlace<T> routines = ByPlace<T>(options);
            // A range of Double or Extended is refused elsewhere, unmeasured.
            const bool elsewhere = std::is_same_v<T, float> || !RangeOf<T>(options);
            // With 4 routines here and 2 elsewhere this is 1 + 2 = 3 passes; for a range of Double
            // or Extended it is 1, as the other two are refused.
            const std::uint64_t passes = (routines.Here.empty() ? 0 : 1) + (elsewhere ? routines.Elsewhere.size() : 0);
            total += passes * ArgumentsOf<T>(options);
        });
    }
    return total * options.Roundings.size();
}

std::vector<TAccuracyRow> RunAccuracy(const TAccuracyOptions& options, const TAccuracyCallbacks& callbacks)
{
    std::atomic<std::uint64_t> done{0};
    TAccuracyProgress progress;
    progress.Total = AccuracyArgumentCount(options);
    // Holds the address of done, and Poll refers to progress and callbacks, so nothing may use the
    // control after this call returns.
    TRunControl control;
    control.Threads = options.Threads;
    control.Cancel = callbacks.Cancel;
    control.Done = &done;
    if (callbacks.Progress)
        control.Poll = [&] {
            // Relaxed is enough: the number is only shown, and no other data is read on the
            // strength of it.
            progress.Done = done.load(std::memory_order_relaxed);
            callbacks.Progress(progress);
        };

    std::vector<TAccuracyRow> all;
    // Only a check that ran to its end gives rows.
    auto finish = [&](const std::vector<TAccuracyRow>& rows) {
        // Every row is looked at before the first is taken, so a check with one unfinished row
        // leaves nothing in all and sends nothing to the Row callback.
        for (const TAccuracyRow& row : rows)
            if (!row.Complete)
                return false;
        for (const TAccuracyRow& row : rows) {
            all.push_back(row);
            if (callbacks.Row)
                callbacks.Row(row);
        }
        return true;
    };
    // The routines checked here first, all at once; then each from outside
    // on its own, its row after theirs as the registry orders them. A
    // failure there is that routine's row alone.
    auto check = [&](auto type, TRounding rounding) {
        using T = decltype(type);
        std::vector<TAccuracyRow> rows;
        const TRoutinesByPlace<T> routines = ByPlace<T>(options);
        const std::vector<TAccuracyRoutine<T>>& here = routines.Here;
        if (!here.empty()) {
            if constexpr (std::is_same_v<T, float>) {
                rows = CheckSingle(here, SingleRangeOf(options), control, TSingleBookkeeping::Fast,
                                   TSingleProfile::Kept, rounding);
            } else if (RangeOf<T>(options)) {
                rows = CheckRange<T>(here, *options.Range, SliceOf(options.Range->Arguments(), options.Slice),
                                     RangeMethod(*options.Range, options.Slice), control, rounding);
            } else {
                const std::vector<T> arguments = SampleArguments<T>(options.Samples);
                rows = CheckSamples<T>(here, arguments, SampleMethod<T>(options.Samples), control, rounding);
            }
        }
        const TOutsideCheck outsideCheck{SingleRangeOf(options), options.Samples, options.Threads, rounding, &control};
        for (const TRoutine& routine : routines.Elsewhere) {
            if (Cancelled(control))
                break;
            // The worker checks the sampled set only.
            if (!std::is_same_v<T, float> && RangeOf<T>(options)) {
                // Complete keeps its default of true, so finish accepts this row and the run goes
                // on to the next routine.
                TAccuracyRow refused;
                refused.Routine = AccuracyRoutineName(routine);
                refused.Precision = TPrecisionOf<T>::value;
                refused.Unrounded = routine.Form() == TRoutineForm::X87;
                refused.Error = "routine " + routine.Name + " (" + PrecisionWord(refused.Precision) + "): a range of " +
                                PrecisionWord(refused.Precision) +
                                " arguments is checked for the program's own routines only";
                rows.push_back(refused);
                continue;
            }
            try {
                rows.push_back(options.CheckOutside(routine, outsideCheck));
                // The measured row keeps its figures, and the fault follows as a failed row: "f (4
                // lanes)" is followed by "f (4 lanes) lane fault". The new row is filled in before
                // it is added, as rows.back() is then still the measured one.
                if (!rows.back().LaterFault.empty()) {
                    TAccuracyRow fault;
                    fault.Routine = rows.back().Routine + " lane fault";
                    fault.Precision = TPrecisionOf<T>::value;
                    fault.Error = "routine " + routine.Name + " (" + PrecisionWord(fault.Precision) +
                                  "): " + rows.back().LaterFault;
                    rows.push_back(fault);
                }
            } catch (const platform::ERoutineFailure& failure) {
                // Only this kind of exception becomes a row, and the loop goes on with the next
                // routine. Any other leaves RunAccuracy, and the rows collected so far are lost
                // with it.
                TAccuracyRow failed;
                failed.Routine = AccuracyRoutineName(routine);
                failed.Precision = TPrecisionOf<T>::value;
                failed.Unrounded = routine.Form() == TRoutineForm::X87;
                failed.Rounding = rounding;
                failed.Error = failure.what();
                rows.push_back(failed);
            }
        }
        if (Cancelled(control) && rows.size() < here.size() + routines.Elsewhere.size()) {
            // The rows measured so far may all be complete. This one, marked otherwise, makes
            // finish turn down the whole check.
            TAccuracyRow unfinished;
            unfinished.Complete = false;
            rows.push_back(unfinished);
        }
        return rows;
    };

    // The modes are the outer loop, so all the rows of one mode stand together, whatever their
    // precision.
    for (const TRounding rounding : options.Roundings)
        for (const TPrecisionEntry& entry : PrecisionTable) {
            // A precision that is not checked gives false here and is passed over; only a check
            // that finish turns down stops the run. The value handed in serves for its type alone.
            const bool stopped = ForPrecisionType(entry.Precision, [&](auto zero) {
                return Checks<decltype(zero)>(options) && !finish(check(zero, rounding));
            });
            if (stopped)
                return all;
        }
    // A last report after the final check, as the last Poll may have come before the counter
    // reached its end. A stopped run has returned above without it.
    if (callbacks.Progress) {
        progress.Done = done.load();
        callbacks.Progress(progress);
    }
    return all;
}

}  // namespace accuracy
