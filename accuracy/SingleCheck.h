#pragma once
// The exhaustive Single check: every float in [-1, 1], both zeros included,
// for a set of float routines at once (the fast reference of each argument
// is shared by all of them).
//
// Each result is first judged against TFixedArcCos, whose error is at most
// FixedErrorBound. Its rounding is decided there unless the reference lies
// within that bound of a rounding boundary, where MPFR decides. The largest
// errors need the exact value: approximate errors are tracked, and every
// argument whose approximate error comes within twice the approximation's
// bound of the running largest one is kept as a candidate; the candidates
// are measured again with MPFR, so the figures reported are MPFR's.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyRow.h"
#include "accuracy/FixedArcCos.h"
#include "accuracy/ParallelChunks.h"
#include "accuracy/Rounding.h"
#include "accuracy/SingleOrder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace accuracy {

// The float nearest the exact arccos, found from a reference within
// FixedErrorBound of it, unless the reference lies too close to a midpoint
// between two floats (or to a power of two) to tell.
struct TFastRounding {
    bool Decided = false;
    float Rounded = 0;
    // (reference - Rounded) / ulp, where ulp is the float spacing in the
    // exact value's binade: at most 1/2 in magnitude.
    long double Remainder = 0;
    int UlpExponent = 0;  // ulp = 2^UlpExponent
};
TFastRounding RoundReference(TFixed reference);

enum class TRoundingDecision { Correct, Incorrect, Undecided };

// Whether stored is arccos rounded to nearest, given a reference within
// FixedErrorBound of the exact value: what the check concludes for it.
TRoundingDecision DecideRounding(TFixed reference, float stored);

// How the check takes a result the reference decides: Fast compares it
// with the rounded reference in integers and computes its errors in long
// double only where they could be a largest one; LongDouble computes every
// one, as the check did before it had the fast path, which gives the same
// rows to the last bit and count (what the tests hold the fast path to).
enum class TSingleBookkeeping { Fast, LongDouble };

// Whether the rows keep their error profiles: Skipped leaves them empty,
// for a measurement of what keeping them costs.
enum class TSingleProfile { Kept, Skipped };

// How the check over the range chose and measured its arguments.
std::string SingleMethod(TSingleRange range);

// One row per routine, in the routines' order. In a directed rounding
// mode the routines run under it and the reference is rounded the same way;
// its bookkeeping has the fast path and the long double way only, not the
// binade's integer tally and the quiet repeat of nearest.
std::vector<TAccuracyRow> CheckSingle(const std::vector<TAccuracyRoutine<float>>& routines, TSingleRange range,
                                      const TRunControl& control,
                                      TSingleBookkeeping bookkeeping = TSingleBookkeeping::Fast,
                                      TSingleProfile profiled = TSingleProfile::Kept,
                                      TRounding rounding = TRounding::Nearest);

}  // namespace accuracy
