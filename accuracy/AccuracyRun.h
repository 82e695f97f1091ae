#pragma once
// The whole measurement: the exhaustive Single check and the sampled Double
// and Extended checks, rows handed on as they finish.
#include "accuracy/AccuracyRow.h"
#include "accuracy/ArgumentRange.h"
#include "accuracy/ParallelChunks.h"
#include "accuracy/SampleArguments.h"
#include "accuracy/SingleCheck.h"
#include "variants/RoutineRegistry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace accuracy {

// What the check of one routine from outside is asked to do, for the
// worker process that runs it.
struct TOutsideCheck {
    TSingleRange SingleRange;                // for a Single routine
    std::uint64_t Samples = DefaultSamples;  // for a Double or Extended one
    int Threads = 0;
    TRounding Rounding = TRounding::Nearest;
    // The run's cancel flag and its count of arguments done.
    const TRunControl* Control = nullptr;
};

// Checks a routine from outside somewhere else than here (a worker process)
// and returns its row; raises platform::ERoutineFailure when it fails there.
using TOutsideChecker = std::function<TAccuracyRow(const TRoutine& routine, const TOutsideCheck& check)>;

struct TAccuracyOptions {
    TPrecisionSet Precisions = TPrecisionSet::All();
    std::uint64_t Samples = DefaultSamples;  // the random part of each sampled set
    TSingleRange SingleRange;                // every float unless narrowed (tests)
    // A range of patterns of one precision, in place of that precision's
    // arguments (SingleRange, the sampled set), and the part of it or of
    // the Single check measured. A range's precision must be the only one
    // asked for.
    std::optional<TArgumentRange> Range;
    TSlice Slice;
    int Threads = 0;  // 0: every usable processor
    // The rounding modes, each a block of rows in this order.
    TRoundings Roundings = {TRounding::Nearest};
    // Which routines, by name; all of them when empty.
    std::function<bool(const std::string&)> Keep;
    // Whose routines: the program's registry when null. The run reads it
    // on its own thread, so nothing may change it meanwhile.
    const TRoutineRegistry* Routines = nullptr;
    // Where the routines from outside are checked: with the others, in this
    // process, when empty (the worker process itself, tests); each by the
    // checker otherwise, a failure giving a row that holds its message.
    TOutsideChecker CheckOutside;
};

struct TAccuracyProgress {
    std::uint64_t Done = 0;  // arguments finished (each counted once, for all its routines)
    std::uint64_t Total = 0;
};

struct TAccuracyCallbacks {
    const std::atomic<bool>* Cancel = nullptr;
    // On the calling thread: a row as soon as its check ends, and the
    // progress about ten times a second while a check runs.
    std::function<void(const TAccuracyRow&)> Row;
    std::function<void(const TAccuracyProgress&)> Progress;
};

// The Single check's arguments the options ask for: SingleRange or the
// range's, and the slice of them.
TSingleRange SingleRangeOf(const TAccuracyOptions& options);

// How a check of a range's slice chose and measured its arguments.
std::string RangeMethod(const TArgumentRange& range, TSlice slice);

// The arguments the options ask for, over all precisions.
std::uint64_t AccuracyArgumentCount(const TAccuracyOptions& options);

// The rows a run that is not cancelled gives: one per routine the options
// take, in the precisions they ask for.
std::size_t AccuracyRowCount(const TAccuracyOptions& options);

// Every row, a block per rounding mode in the options' order, each
// Single, Double, Extended, each the routines of the registry in its order (the four variants, the C library's routine, those from outside). A cancelled run returns the rows that finished, and no
// row of the check it stopped.
std::vector<TAccuracyRow> RunAccuracy(const TAccuracyOptions& options, const TAccuracyCallbacks& callbacks);

}  // namespace accuracy
