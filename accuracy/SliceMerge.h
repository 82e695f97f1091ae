#pragma once
// A check split into slices (--slice K/N) and put together again: each
// slice's JSON carries, beside the figures every JSON has, what the merge
// needs to give exactly the rows one run over the whole gives: every
// figure as its 80 bits, the errors' results, each profile bin's largest
// error, the counts by class, each row's rounding mode, and the identity
// of the run (program version, precision, range, the number of slices, the
// routines and modes, the method of the whole). The largest errors tie-break as one run does: among equal ones
// the first in the check's order, which is the lowest K, as the slices
// follow the check's order.
#include "accuracy/AccuracyContext.h"
#include "accuracy/AccuracyRow.h"
#include "accuracy/ArgumentRange.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace accuracy {

struct TSliceIdentity {
    std::string ProgramVersion;
    TPrecision Precision = TPrecision::Single;
    std::string Range;  // FROM:TO of a --range; empty for the Single check
    TSlice Slice;
    // What one run over the whole writes as its rows' method.
    std::string Method;
};

// The JSON of AccuracyJson with the object "slice" after "rows".
std::string SliceJson(const TAccuracyContext& context, const std::vector<TAccuracyRow>& rows,
                      const TSliceIdentity& identity);

// A slice file as read: its name, for the messages, and its text.
struct TSliceFile {
    std::string Name;
    std::string Text;
};

// A slice that is no part of the others' run, one given twice, one missing
// or a file that is no slice; the message names the file or the slice.
class ESliceMismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TMergedRun {
    TAccuracyContext Context;
    std::vector<TAccuracyRow> Rows;
};

// The rows and context of one run over the whole: the program version of
// the slices, the processor, date and threads of slice 1, the wall time the
// sum of the slices', and each row's MPFR evaluations the sum of theirs
// (which one run, whose candidates for the largest errors depend on the
// whole, may count otherwise). The files in any order.
TMergedRun MergeSlices(const std::vector<TSliceFile>& files);

}  // namespace accuracy
