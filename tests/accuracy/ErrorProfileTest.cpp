// The bins of the error profile: each argument in the bins whose edges hold
// it, at every precision, and a profile merged from pieces in any order the
// same as one kept in one piece.
#include "accuracy/ErrorProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace accuracy;

// Arguments at and beside every edge the bins have: the ends, 0, +-1/2, the
// edges k/512, the binade edges of 1 - |x| with their quarters, subnormals,
// and random ones.
template <class T>
std::vector<T> EdgeArguments()
{
    constexpr int p = TPrecisionTraits<T>::SignificandBits;
    std::vector<T> centres = {0, 1, static_cast<T>(0.5), std::numeric_limits<T>::denorm_min(),
                              std::numeric_limits<T>::min()};
    for (int k = 1; k < 512; k += 37)
        centres.push_back(static_cast<T>(k) / 512);
    for (int b = 0; b <= p - 1; ++b)
        for (int s = 0; s < 4; ++s)
            centres.push_back(1 - std::ldexp(static_cast<T>(4 + s), b - p - 2));
    std::mt19937_64 random(7);
    std::uniform_real_distribution<long double> uniform(0, 1);
    for (int i = 0; i < 200; ++i)
        centres.push_back(static_cast<T>(uniform(random)));
    std::vector<T> xs;
    for (const T c : centres)
        for (const T x : {c, std::nextafter(c, static_cast<T>(2)), std::nextafter(c, static_cast<T>(-2))})
            if (std::fabs(x) <= 1)
                for (const T signed_ : {x, -x})
                    xs.push_back(signed_);
    return xs;
}

template <class T>
void ExpectBinsHoldTheirArguments()
{
    constexpr int p = TPrecisionTraits<T>::SignificandBits;
    for (const T x : EdgeArguments<T>()) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << static_cast<long double>(x));
        const TProfileBins bins = ProfileBinsOf(x);
        ASSERT_GE(bins.Linear, 0);
        ASSERT_LT(bins.Linear, LinearBinCount);
        const TBinEdges edges = LinearBinEdges(bins.Linear);
        EXPECT_LE(edges.Low, x);
        if (x == 1)
            EXPECT_EQ(bins.Linear, LinearBinCount - 1);
        else
            EXPECT_LT(x, edges.High);
        // 1 - |x| is exact for |x| in [1/2, 1].
        const long double distance = 1 - std::fabs(static_cast<long double>(x));
        if (distance > 0 && distance < 0.5L) {
            ASSERT_GE(bins.NearEnd, LinearBinCount);
            ASSERT_LT(bins.NearEnd, ProfileBinCount(p));
            const TBinEdges d = NearEndDistance(p, bins.NearEnd);
            EXPECT_LE(d.Low, distance);
            EXPECT_LT(distance, d.High);
            EXPECT_EQ(NearPlusOne(p, bins.NearEnd), x > 0);
        } else {
            EXPECT_EQ(bins.NearEnd, -1);
        }
    }
}

TEST(ErrorProfile, EveryArgumentInTheBinsWhoseEdgesHoldIt)
{
    ExpectBinsHoldTheirArguments<float>();
    ExpectBinsHoldTheirArguments<double>();
    ExpectBinsHoldTheirArguments<long double>();
}

TEST(ErrorProfile, BinsCoverTheirRangesWithoutGaps)
{
    for (const int p : {24, 53, 64}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(LinearBinEdges(0).Low, -1);
        EXPECT_EQ(LinearBinEdges(LinearBinCount - 1).High, 1);
        for (int b = 1; b < LinearBinCount; ++b)
            EXPECT_EQ(LinearBinEdges(b).Low, LinearBinEdges(b - 1).High);
        // Near each end from the last bit below 1 up to 1/2, the quarters of
        // each binade one after the other.
        for (const int first : {LinearBinCount, LinearBinCount + NearEndBinCount(p)}) {
            EXPECT_EQ(NearEndDistance(p, first).Low, std::ldexp(1.0L, -p));
            EXPECT_EQ(NearEndDistance(p, first + NearEndBinCount(p) - 1).High, 0.5L);
            for (int j = 1; j < NearEndBinCount(p); ++j)
                EXPECT_EQ(NearEndDistance(p, first + j).Low, NearEndDistance(p, first + j - 1).High);
        }
        EXPECT_THROW(NearEndDistance(p, LinearBinCount - 1), std::out_of_range);
        EXPECT_THROW(NearEndDistance(p, ProfileBinCount(p)), std::out_of_range);
    }
}

// Notes with many equal errors, dealt to several tallies in a scrambled
// order and merged in another, against one tally that took them in order.
TEST(ErrorProfile, MergedPiecesGiveTheProfileOfOnePiece)
{
    struct TNote {
        int Bin;
        long double Ulps;
        std::uint64_t Order;
    };
    std::mt19937_64 random(11);
    std::vector<TNote> notes;
    for (std::uint64_t i = 0; i < 20000; ++i)
        notes.push_back({static_cast<int>(random() % 40), static_cast<long double>(random() % 8) / 4, i});
    TProfileTally<float> whole;
    for (const TNote& n : notes)
        whole.Note(n.Bin, n.Ulps, n.Order, static_cast<float>(n.Order));

    std::shuffle(notes.begin(), notes.end(), random);
    std::vector<TProfileTally<float>> pieces(5);
    for (std::size_t i = 0; i < notes.size(); ++i)
        pieces[i % pieces.size()].Note(notes[i].Bin, notes[i].Ulps, notes[i].Order, static_cast<float>(notes[i].Order));
    TProfileTally<float> merged;
    for (const int i : {3, 0, 4, 1, 2})
        merged.Merge(pieces[i]);

    EXPECT_EQ(merged.Max, whole.Max);
    EXPECT_EQ(merged.Order, whole.Order);
    EXPECT_EQ(merged.Argument, whole.Argument);
    // The first of equal errors in the check's order is kept.
    for (int b = 0; b < 40; ++b)
        EXPECT_EQ(whole.Max[b], 1.75L) << b;
    EXPECT_FALSE(whole.Holds(40));
    EXPECT_EQ(whole.Profile().MaxUlps[40], -1);
}

}  // namespace
