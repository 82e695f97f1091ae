#pragma once
// One row of the accuracy table: one routine's figures over one argument set.
#include "accuracy/ErrorProfile.h"
#include "accuracy/Rounding.h"
#include "variants/Precision.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace accuracy {

// Where an argument of a check comes from. The counts of each tell how often
// a routine misrounds in ordinary use (the random arguments, every float)
// apart from the points chosen because they are hard.
enum class TArgumentClass {
    Floats,       // the exhaustive Single check: every float of its range
    Sweep,        // the validation sweep's points
    HardRegion,   // 1 - k 2^-p and -1 + k 2^-p on the fixed grid
    Neighbours,   // of 0 and +-0.5
    Random,       // the seeded samples
    BinadeEdges,  // the search: 1 - (2^j - i) 2^-p and -1 + (2^j - i) 2^-p
    LocalSearch,  // the search: around the worst arguments found
    Range,        // every argument of a range of Double or Extended patterns
};

struct TClassCount {
    TArgumentClass Class = TArgumentClass::Random;
    std::uint64_t Arguments = 0;
    std::uint64_t NotCorrectlyRounded = 0;
};

// What the search for larger errors did for one routine.
struct TSearchSummary {
    bool Ran = false;
    std::uint64_t Starts = 0;     // local searches begun
    std::uint64_t Converged = 0;  // of them, ended where no step found a larger error
    std::uint64_t Steps = 0;      // arguments stepped to, a repeated one each time
};

struct TAccuracyRow {
    std::string Routine;
    TPrecision Precision = TPrecision::Single;
    // Whether the routine returns its result unrounded (the x87 form, ST(0)
    // as it is); a routine of the C form returns a value of its precision,
    // which has no unrounded figure.
    bool Unrounded = true;
    std::uint64_t Arguments = 0;  // arguments checked
    // The stored result (rounded to the precision in the row's mode) against
    // arccos, in ulps of the precision, and the first argument (in the
    // check's order) where the largest error occurs; a value of T widened.
    long double MaxStoredUlps = 0;
    long double MaxStoredArgument = 0;
    // The stored result there, from which the exact error is written
    // (UlpErrorDecimal): every check keeps it; a row put together by hand
    // may have none, and its error is then written from MaxStoredUlps.
    std::optional<long double> MaxStoredResult;
    std::uint64_t NotCorrectlyRounded = 0;
    // The rounding mode the routine ran in and its result was judged by:
    // correct is arccos rounded in that mode.
    TRounding Rounding = TRounding::Nearest;
    // In a directed mode, the results on the side of arccos the mode
    // forbids (above it rounding down or toward zero, below it up); always
    // 0 to nearest.
    std::uint64_t WrongSide = 0;
    // The result as returned, unrounded, in ulps of a 64-bit significand.
    // Meaningful only when Unrounded: for the C form it is the stored
    // result's error again, counted in units 2^(64 - p) times smaller, and
    // no view shows it.
    long double MaxUnroundedUlps = 0;
    long double MaxUnroundedArgument = 0;
    std::optional<long double> MaxUnroundedResult;  // as MaxStoredResult
    // Arguments whose figures MPFR computed itself: every argument of a
    // sampled check; for Single the filter's undecided cases and the
    // candidates for the largest errors and the arguments of the largest
    // error in each bin of the profile.
    std::uint64_t ExactEvaluations = 0;
    // Arguments and misroundings by where the arguments come from, in the
    // check's order; they add up to Arguments and NotCorrectlyRounded.
    std::vector<TClassCount> Classes;
    TSearchSummary Search;
    // The largest stored error in each argument bin, over every argument
    // the row counts.
    TErrorProfile Profile;
    std::string Method;    // how the arguments were chosen and checked
    bool Complete = true;  // false when the run was cancelled before the end
    // Why the routine's check ended early (platform::ERoutineFailure's
    // message); empty when it ran to its end. A failed row has no figures.
    std::string Error;
    // A fault found on the way that did not end the check (a vector
    // function's result that depends on its lane): the run gives it a row
    // of its own after this one, a failed row with this message.
    std::string LaterFault;

    bool Failed() const { return !Error.empty(); }
};

}  // namespace accuracy
