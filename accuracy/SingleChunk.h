#pragma once
// One chunk of the exhaustive Single check: its arguments a block at a
// time, every routine called on each, and each result sent down the first
// of the tally's paths that takes it (the quiet repeat, the integer tally
// in the reference's binade, the fast tally, long double, MPFR).
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/ParallelChunks.h"
#include "accuracy/Rounding.h"
#include "accuracy/SingleTally.h"

#include <cstdint>
#include <vector>

namespace accuracy::single {

// The arguments of one task: few enough that the lists of the running
// chunks are small, enough that a task's start is nothing beside it.
constexpr std::uint64_t ChunkSize = 1u << 20;

// Tallies count arguments from first: tallies[leaders[k]] is routine k's
// tally at the end (leaders start at 0, every routine taken to give the
// first one's results). fast: the bookkeeping's fast paths; false is the
// long double way, every error computed. profiled: whether the tallies
// keep the error profiles.
void CheckChunk(const std::vector<TAccuracyRoutine<float>>& routines, std::uint64_t first, std::uint64_t count,
                const TRunControl& control, std::vector<TTally>& tallies, std::vector<std::size_t>& leaders, bool fast,
                bool profiled);

// The chunk in a directed mode: every routine called under the mode (a
// block of calls at a time), each result kept as a caller in that mode
// stores it, its rounding decided by the reference rounded the same way
// (DirectedInIntegers) and its errors offered as the fast path offers them
// (TallyDirectedFast) or, without fast or for a result it does not take,
// computed the long double way against the reference rounded to nearest;
// MPFR, in the mode, where the reference decides either rounding not.
// tallies and leaders as CheckChunk has them.
void CheckChunkDirected(const std::vector<TAccuracyRoutine<float>>& routines, std::uint64_t first, std::uint64_t count,
                        const TRunControl& control, std::vector<TTally>& tallies, std::vector<std::size_t>& leaders,
                        TRounding rounding, bool fast, bool profiled);

}  // namespace accuracy::single
