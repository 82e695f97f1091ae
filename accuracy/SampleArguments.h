#pragma once
// The arguments of the Double and Extended checks: a fixed set, the same on
// every run and every machine (its generator is seeded and its mapping to
// numbers is this file's own, not a library distribution's):
//
// * the validation sweep's points, -1 and then each sum with the extended
//   0.001 stored in T, while below 1;
// * 1 - k 2^-p and -1 + k 2^-p for k = 0 .. NearOneCount - 1, at p = the
//   precision's last bit below 1 (53 or 64) and at 8, 16, 24 and 32 bits
//   coarser: where 1 - x x cancels;
// * the neighbours of 0 (the smallest subnormals of both signs, both zeros)
//   and of +-0.5, NeighbourCount on each side;
// * samples / 2 arguments uniform in bit pattern over [-1, 1] (sign, then
//   the pattern uniform over those of 0 to 1), and samples - samples / 2
//   uniform in value (2u - 1, u uniform of 64 bits, rounded to T).
//
// Each argument is in the set once, in the first part that has it (1 and
// -1 are on every grid near them, 1 - k 2^-p for k < 16 on the next finer
// one too; -1, and in Double two points beside +-0.5, are points of the
// sweep), so the counts by part are of distinct arguments: 40,831 near 1
// and -1 of the 40,960 the grids name. A random draw equal to an argument
// already in the set is drawn again, so the random part is samples
// arguments.
//
// The check adds the search of WorstCaseSearch.h to them.
#include "accuracy/AccuracyRow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace accuracy {

constexpr std::uint64_t DefaultSamples = 100000;
// Beyond this the set would not fit in memory, nor the run in a day.
constexpr std::uint64_t MaxSamples = 100000000;
constexpr int NearOneCount = 4096;
constexpr int NearOneExponents = 5;
constexpr int NeighbourCount = 64;
constexpr std::uint64_t SampleSeed = 20260101;

template <class T>
std::vector<T> SampleArguments(std::uint64_t samples);

// The parts of SampleArguments<T>(samples) in its order, each with its
// number of arguments.
template <class T>
std::vector<TClassCount> SampleClasses(std::uint64_t samples);

// How SampleArguments<T>(samples) chooses them and how the check searches
// beyond them, for the report.
template <class T>
std::string SampleMethod(std::uint64_t samples);

}  // namespace accuracy
