#include "accuracy/AccuracyRun.h"

#include "accuracy/AccuracyRoutines.h"
#include "accuracy/SampleCheck.h"

namespace accuracy {

namespace {

template <class T>
std::vector<TAccuracyRoutine<T>> RoutinesOf(const TAccuracyOptions& options)
{
    return AccuracyRoutines<T>(options.Routines ? *options.Routines : ArcCosRoutines(), options.Keep);
}

// A precision is checked when it is asked for and the filter leaves it a
// routine: an exhaustive pass over nothing would only cost minutes.
template <class T>
bool Checks(const TAccuracyOptions& options, bool asked)
{
    return asked && !RoutinesOf<T>(options).empty();
}

}  // namespace

std::size_t AccuracyRowCount(const TAccuracyOptions& options)
{
    return (options.Single ? RoutinesOf<float>(options).size() : 0) +
           (options.Double ? RoutinesOf<double>(options).size() : 0) +
           (options.Extended ? RoutinesOf<long double>(options).size() : 0);
}

std::uint64_t AccuracyArgumentCount(const TAccuracyOptions& options)
{
    std::uint64_t total = 0;
    if (Checks<float>(options, options.Single))
        total += options.SingleRange.Count;
    if (Checks<double>(options, options.Double))
        total += SampleArguments<double>(0).size() + options.Samples;
    if (Checks<long double>(options, options.Extended))
        total += SampleArguments<long double>(0).size() + options.Samples;
    return total;
}

std::vector<TAccuracyRow> RunAccuracy(const TAccuracyOptions& options, const TAccuracyCallbacks& callbacks)
{
    std::atomic<std::uint64_t> done{0};
    TAccuracyProgress progress;
    progress.Total = AccuracyArgumentCount(options);
    TRunControl control;
    control.Threads = options.Threads;
    control.Cancel = callbacks.Cancel;
    control.Done = &done;
    if (callbacks.Progress)
        control.Poll = [&] {
            progress.Done = done.load(std::memory_order_relaxed);
            callbacks.Progress(progress);
        };

    std::vector<TAccuracyRow> all;
    // Only a check that ran to its end gives rows.
    auto finish = [&](const std::vector<TAccuracyRow>& rows) {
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
    auto sampled = [&](auto type) {
        using T = decltype(type);
        const std::vector<T> arguments = SampleArguments<T>(options.Samples);
        return CheckSamples<T>(RoutinesOf<T>(options), arguments, SampleMethod<T>(options.Samples), control);
    };

    if (Checks<float>(options, options.Single) &&
        !finish(CheckSingle(RoutinesOf<float>(options), options.SingleRange, control)))
        return all;
    if (Checks<double>(options, options.Double) && !finish(sampled(double{})))
        return all;
    if (Checks<long double>(options, options.Extended) && !finish(sampled(static_cast<long double>(0))))
        return all;
    if (callbacks.Progress) {
        progress.Done = done.load();
        callbacks.Progress(progress);
    }
    return all;
}

}  // namespace accuracy
