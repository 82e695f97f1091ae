#pragma once
// --accuracy: the accuracy table on stdout, optionally as JSON and as a
// picture of the error profiles too; runs without a window or display.
#include "accuracy/AccuracyReporters.h"
#include "accuracy/AccuracyRun.h"
#include "platform/ResultReporter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TAccuracyCommandOptions {
    bool Asked = false;
    TPrecisionSet Precisions = TPrecisionSet::All();
    bool PrecisionGiven = false;
    // --range FROM:TO as given, read in the precision asked for; and
    // --slice K/N.
    std::string RangeText;
    std::optional<accuracy::TSlice> Slice;
    std::uint64_t Samples = 0;
    bool SamplesGiven = false;
    accuracy::TRoundings Roundings = {accuracy::TRounding::Nearest};
    // The result files asked for, in the order they are written, each by
    // the reporter of its option in AccuracyCommandReporters().
    std::vector<platform::TResultFile> Results;
    // Which routines, by name; every one when empty.
    std::function<bool(const std::string&)> Keep;
    // Where the routines from outside are checked: here, with the others,
    // when empty; each by the checker otherwise (a worker process), whose
    // failure makes that routine's row a failed one.
    accuracy::TOutsideChecker CheckOutside;
    // --max-ulp's bound, and the bound as given, for the message when a
    // row exceeds it.
    std::optional<long double> MaxUlp;
    std::string MaxUlpText;
};

// 0 when the table was printed (and the JSON and the picture written); 2
// when two result files are one or --range or --slice cannot be read as
// asked, before the run; 1 when the run or a file
// failed, with the message on stderr, and 1 when a
// row failed or a row's largest error exceeds MaxUlp, after everything
// else is printed and written, each failed row's message and each row
// above the bound on stderr too.
int RunAccuracyCommand(const TAccuracyCommandOptions& options);

// The formats --accuracy writes: the JSON and the picture of the error
// profiles (drawn offscreen, last: the application a plot needs sets the C
// library's locale).
accuracy::TAccuracyReporters AccuracyCommandReporters();

// --merge FILE...: the slices of a split check (each the JSON of --accuracy
// --slice K/N) put together into the rows one run over the whole gives,
// the table on stdout and the result files asked for as --accuracy writes
// them.
struct TMergeCommandOptions {
    std::vector<std::string> Files;
    std::vector<platform::TResultFile> Results;
};

// 0 when merged and written; 2, with nothing written, when a file cannot be
// read or is no slice of the others' run, when a slice is given twice or
// one is missing, or when two result files are one; 1 when a file cannot
// be written or a row failed in a slice.
int RunMergeCommand(const TMergeCommandOptions& options);
