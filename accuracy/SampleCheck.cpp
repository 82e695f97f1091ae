#include "accuracy/SampleCheck.h"

#include "accuracy/ExactMeasure.h"
#include "accuracy/RoutineFault.h"

#include <algorithm>

namespace accuracy {
namespace {

constexpr std::size_t ChunkSize = 1024;

struct TSampleTally {
    std::uint64_t Checked = 0;
    std::uint64_t NotCorrectlyRounded = 0;
    long double MaxStoredUlps = -1;
    long double MaxStoredArgument = 0;
    long double MaxUnroundedUlps = -1;
    long double MaxUnroundedArgument = 0;
};

}  // namespace

template <class T>
std::vector<TAccuracyRow> CheckSamples(const std::vector<TAccuracyRoutine<T>>& routines,
                                       const std::vector<T>& arguments, const std::string& method,
                                       const TRunControl& control)
{
    const std::size_t routineCount = routines.size();
    const std::size_t chunks = (arguments.size() + ChunkSize - 1) / ChunkSize;
    std::vector<std::vector<TSampleTally>> tallies(chunks);
    const bool complete = RunChunks(chunks, control, [&](std::size_t chunk) {
        std::vector<TSampleTally>& tally = tallies[chunk];
        tally.resize(routineCount);
        TExactArcCos<T> exact;
        const std::size_t end = std::min(arguments.size(), (chunk + 1) * ChunkSize);
        for (std::size_t i = chunk * ChunkSize; i < end; ++i) {
            const T x = arguments[i];
            exact.SetArgument(x);
            std::size_t k = 0;
            try {
                for (; k < routineCount; ++k) {
                    const long double y = routines[k].Routine(x);
                    const TExactMeasure m = exact.Measure(static_cast<T>(y), y);
                    TSampleTally& t = tally[k];
                    ++t.Checked;
                    t.NotCorrectlyRounded += m.CorrectlyRounded ? 0 : 1;
                    if (m.StoredUlps > t.MaxStoredUlps) {
                        t.MaxStoredUlps = m.StoredUlps;
                        t.MaxStoredArgument = x;
                    }
                    if (m.UnroundedUlps > t.MaxUnroundedUlps) {
                        t.MaxUnroundedUlps = m.UnroundedUlps;
                        t.MaxUnroundedArgument = x;
                    }
                }
            } catch (const platform::EMathError& fault) {
                ThrowRoutineFault(fault, routines[k].Name, TPrecisionOf<T>::value, x);
            }
            if (control.Done != nullptr)
                control.Done->fetch_add(1, std::memory_order_relaxed);
            if (Cancelled(control))
                return;
        }
    });

    std::vector<TAccuracyRow> rows;
    for (std::size_t k = 0; k < routineCount; ++k) {
        TAccuracyRow row;
        row.Routine = routines[k].Name;
        row.Precision = TPrecisionOf<T>::value;
        row.Method = method;
        row.Complete = complete;
        bool any = false;
        // In the chunks' order, so the first of equal largest errors wins
        // whatever the number of threads.
        for (const auto& chunk : tallies) {
            if (chunk.empty())
                continue;
            const TSampleTally& t = chunk[k];
            row.Arguments += t.Checked;
            row.NotCorrectlyRounded += t.NotCorrectlyRounded;
            if (t.Checked == 0)
                continue;
            if (!any || t.MaxStoredUlps > row.MaxStoredUlps) {
                row.MaxStoredUlps = t.MaxStoredUlps;
                row.MaxStoredArgument = t.MaxStoredArgument;
            }
            if (!any || t.MaxUnroundedUlps > row.MaxUnroundedUlps) {
                row.MaxUnroundedUlps = t.MaxUnroundedUlps;
                row.MaxUnroundedArgument = t.MaxUnroundedArgument;
            }
            any = true;
        }
        row.ExactEvaluations = row.Arguments;
        rows.push_back(row);
    }
    return rows;
}

template std::vector<TAccuracyRow> CheckSamples<double>(const std::vector<TAccuracyRoutine<double>>&,
                                                        const std::vector<double>&, const std::string&,
                                                        const TRunControl&);
template std::vector<TAccuracyRow> CheckSamples<long double>(const std::vector<TAccuracyRoutine<long double>>&,
                                                             const std::vector<long double>&,
                                                             const std::string&, const TRunControl&);

}  // namespace accuracy
