#pragma once
// One row of the accuracy table: one routine's figures over one argument set.
#include "variants/Precision.h"

#include <cstdint>
#include <string>

namespace accuracy {

struct TAccuracyRow {
    std::string Routine;
    TPrecision Precision = TPrecision::Single;
    std::uint64_t Arguments = 0;  // arguments checked
    // The stored result (rounded to nearest to the precision) against
    // arccos, in ulps of the precision, and the first argument (in the
    // check's order) where the largest error occurs; a value of T widened.
    long double MaxStoredUlps = 0;
    long double MaxStoredArgument = 0;
    std::uint64_t NotCorrectlyRounded = 0;
    // The result as returned, unrounded, in ulps of a 64-bit significand.
    long double MaxUnroundedUlps = 0;
    long double MaxUnroundedArgument = 0;
    // Arguments whose figures MPFR computed itself: every argument of a
    // sampled check; for Single the filter's undecided cases and the
    // candidates for the largest errors.
    std::uint64_t ExactEvaluations = 0;
    std::string Method;  // how the arguments were chosen and checked
    bool Complete = true;  // false when the run was cancelled before the end
};

}  // namespace accuracy
