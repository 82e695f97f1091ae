// How the exhaustive Single check merges its chunks: the merged candidate
// lists keep what the end's floor keeps, whatever the order the chunks end
// in, and a range of several chunks gives what its chunks checked one by
// one give, combined the plain way.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/ExactMeasure.h"
#include "accuracy/SingleCandidates.h"
#include "accuracy/SingleCheck.h"
#include "accuracy/SingleChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace accuracy;
using namespace accuracy::single;

using TChunkErrors = std::vector<std::pair<std::uint64_t, long double>>;

// Chunks of candidates around a largest error of 1, whose floor at the end
// is 1 - 2^-60 (2 margins of 2^-61): some just above it, one on it, some
// below it that a chunk of its own keeps; and a hundred chunks of 64 equal
// errors, half of them above the floor, half below, which make the merged
// list compact as it grows (dropping what is below the floor so far).
std::vector<TChunkErrors> ChunksAroundOne()
{
    std::vector<TChunkErrors> chunks = {
        {{5, 1 - 0x1p-61L}, {6, 0.5L}},
        {{1000, 1}, {1001, 1 - 0x1p-60L - 0x1p-62L}},
        {{2000, 1 - 0x1p-60L + 0x1p-63L}, {2001, 1 - 0x1p-60L}},
        {{3000, 1 - 0x1p-59L + 0x1p-62L}, {3001, 1 - 0x1p-58L}},
        {{4000, 1 - 0x1p-60L - 0x1p-64L}},
    };
    for (int j = 0; j < 100; ++j) {
        TChunkErrors ties;
        const long double error = j % 2 == 1 ? 1 - 0x1p-61L : 0.5L + j / 256.0L;
        for (int i = 0; i < 64; ++i)
            ties.push_back({10000 + 100 * static_cast<std::uint64_t>(j) + i, error});
        chunks.push_back(ties);
    }
    return chunks;
}

std::vector<std::uint64_t> MergedFinalList(const std::vector<TChunkErrors>& chunks,
                                           const std::vector<std::size_t>& order)
{
    TMergedCandidates<TStoredError> merged;
    for (const std::size_t c : order) {
        TCandidates<TStoredError> candidates;
        for (const auto& [index, error] : chunks[c])
            candidates.Offer(index, error);
        candidates.Prune();
        merged.Merge(candidates);
    }
    EXPECT_EQ(merged.Largest, 1.0L);
    std::vector<std::uint64_t> indices;
    merged.AppendFinal(indices);
    std::sort(indices.begin(), indices.end());
    return indices;
}

TEST(SingleCandidates, MergedListKeepsWhatTheEndsFloorKeepsInAnyOrder)
{
    const std::vector<TChunkErrors> chunks = ChunksAroundOne();
    const long double floor = 1 - 0x1p-60L;
    ASSERT_EQ(1 - 2 * TStoredError::Margin(1), floor);
    std::vector<std::uint64_t> expected;
    for (const TChunkErrors& chunk : chunks)
        for (const auto& [index, error] : chunk)
            if (error >= floor)
                expected.push_back(index);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected.size(), 4 + 50 * 64u);

    std::vector<std::size_t> forward(chunks.size());
    for (std::size_t c = 0; c < chunks.size(); ++c)
        forward[c] = c;
    // The chunk of the largest first, so that the list fills with errors
    // between the floors; last, after every other has filled it; and the
    // chunks by growing largest error, each raising the floor.
    std::vector<std::size_t> largestFirst = forward;
    std::swap(largestFirst[0], largestFirst[1]);
    std::vector<std::size_t> largestLast = forward;
    std::rotate(largestLast.begin() + 1, largestLast.begin() + 2, largestLast.end());
    std::vector<std::size_t> growing = forward;
    std::stable_sort(growing.begin(), growing.end(), [&](std::size_t a, std::size_t b) {
        const auto largest = [&](std::size_t c) {
            long double l = -1;
            for (const auto& candidate : chunks[c])
                l = std::max(l, candidate.second);
            return l;
        };
        return largest(a) < largest(b);
    });
    std::vector<std::size_t> backward(forward.rbegin(), forward.rend());
    std::vector<std::size_t> shuffled = forward;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20270104));
    for (const auto& order : {forward, largestFirst, largestLast, growing, backward, shuffled})
        EXPECT_EQ(MergedFinalList(chunks, order), expected);
}

// A range's rows as its chunks checked one by one give them: the counts
// added, and each largest error with the first argument (in the check's
// order) where it occurs, in every bin of the profile too.
TAccuracyRow Combined(const std::vector<TAccuracyRow>& parts)
{
    TAccuracyRow row = parts.at(0);
    for (std::size_t p = 1; p < parts.size(); ++p) {
        const TAccuracyRow& part = parts[p];
        row.Arguments += part.Arguments;
        row.NotCorrectlyRounded += part.NotCorrectlyRounded;
        if (part.MaxStoredUlps > row.MaxStoredUlps) {
            row.MaxStoredUlps = part.MaxStoredUlps;
            row.MaxStoredArgument = part.MaxStoredArgument;
        }
        if (part.MaxUnroundedUlps > row.MaxUnroundedUlps) {
            row.MaxUnroundedUlps = part.MaxUnroundedUlps;
            row.MaxUnroundedArgument = part.MaxUnroundedArgument;
        }
        for (std::size_t b = 0; b < row.Profile.MaxUlps.size(); ++b)
            row.Profile.MaxUlps[b] = std::max(row.Profile.MaxUlps[b], part.Profile.MaxUlps.at(b));
    }
    return row;
}

std::uint32_t BitsOf(long double argument) { return std::bit_cast<std::uint32_t>(static_cast<float>(argument)); }

void ExpectCombinedRows(const std::vector<TAccuracyRow>& whole, const std::vector<std::vector<TAccuracyRow>>& parts)
{
    for (std::size_t k = 0; k < whole.size(); ++k) {
        SCOPED_TRACE(whole[k].Routine);
        std::vector<TAccuracyRow> ofRoutine;
        for (const auto& part : parts)
            ofRoutine.push_back(part.at(k));
        const TAccuracyRow expected = Combined(ofRoutine);
        EXPECT_EQ(whole[k].Arguments, expected.Arguments);
        EXPECT_EQ(whole[k].NotCorrectlyRounded, expected.NotCorrectlyRounded);
        EXPECT_EQ(whole[k].MaxStoredUlps, expected.MaxStoredUlps);
        EXPECT_EQ(BitsOf(whole[k].MaxStoredArgument), BitsOf(expected.MaxStoredArgument));
        EXPECT_EQ(whole[k].MaxUnroundedUlps, expected.MaxUnroundedUlps);
        EXPECT_EQ(BitsOf(whole[k].MaxUnroundedArgument), BitsOf(expected.MaxUnroundedArgument));
        EXPECT_EQ(whole[k].Profile.MaxUlps, expected.Profile.MaxUlps);
    }
}

// Near 0, where arccos rounds to the float of pi/2 for every argument and
// every error is equal to the last bit, faults one float above in three
// chunks (the first merged among them) and one below in a fourth.
const std::uint64_t Above[] = {4 * ChunkSize + 100, 3 * ChunkSize + 10, ChunkSize + 20};
const std::uint64_t Below = 2 * ChunkSize + 5;
long double FaultsInChunks(float x)
{
    static const float halfPi = CorrectlyRoundedArcCos(0.0f);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    for (const std::uint64_t index : Above)
        if (bits == index)
            return std::nextafter(halfPi, 4.0f);
    return bits == Below ? std::nextafter(halfPi, 0.0f) : halfPi;
}

TEST(SingleCheck, RangeOfSeveralChunksGivesItsChunksCombined)
{
    std::vector<TAccuracyRoutine<float>> routines = AccuracyRoutines<float>();
    routines.push_back({"faults in chunks", FaultsInChunks});
    // The chunks run from the last and end in any order; 4 chunks and a
    // part of one near 0, then 4 and parts of two through 1 and -0.
    const TSingleRange ranges[] = {{0, 4 * ChunkSize + 4321},
                                   {SinglePositiveCount - 2 * ChunkSize - 777, 4 * ChunkSize + 1554}};
    for (const TSingleRange& range : ranges) {
        SCOPED_TRACE(range.First);
        const std::vector<TAccuracyRow> whole = CheckSingle(routines, range, TRunControl{});
        ASSERT_EQ(whole.size(), routines.size());
        std::vector<std::vector<TAccuracyRow>> parts;
        for (std::uint64_t first = range.First; first < range.First + range.Count; first += ChunkSize) {
            const std::uint64_t count = std::min<std::uint64_t>(ChunkSize, range.First + range.Count - first);
            parts.push_back(CheckSingle(routines, {first, count}, TRunControl{}));
        }
        ExpectCombinedRows(whole, parts);
        if (range.First != 0)
            continue;
        // Every error ties near 0: the first argument, +0, has the largest.
        for (std::size_t k = 0; k + 1 < routines.size(); ++k) {
            SCOPED_TRACE(routines[k].Name);
            EXPECT_EQ(BitsOf(whole[k].MaxStoredArgument), 0u);
            EXPECT_EQ(whole[k].NotCorrectlyRounded, 0u);
        }
        const TAccuracyRow& faults = whole.back();
        EXPECT_EQ(faults.NotCorrectlyRounded, 4u);
        EXPECT_EQ(BitsOf(faults.MaxStoredArgument), ChunkSize + 20);
        EXPECT_GT(faults.MaxStoredUlps, 1);
    }
}

}  // namespace
