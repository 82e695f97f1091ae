/*
 * Feeds hand-worked samples to SampleStatistics, and hand-placed medians and spreads to
 * RanksWithTies, and compares the results with known figures. The two halves share no state: the
 * ranking tests fill TSampleStatistics through Spread, so a mistake in the summary cannot upset a
 * rank. RankText flattens the ranks into one string, which gives each case a single comparison.
 */
#include "benchmark/BenchmarkStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct TStatisticsCase {
    const char* name;
    std::vector<double> samples;
    double median, min, max, mean, stddev;
};

TEST(BenchmarkStatisticsTest, PlantedSamples)
{
    const TStatisticsCase cases[] = {
        // Mean 5, squares 32 over 7 degrees of freedom.
        {"even count, unsorted", {9, 2, 4, 4, 5, 4, 7, 5}, 4.5, 2, 9, 5, std::sqrt(32.0 / 7)},
        {"odd count", {3, 1, 2}, 2, 1, 3, 2, 1},
        {"one sample", {7.25}, 7.25, 7.25, 7.25, 7.25, 0},
        {"equal samples", {60, 60, 60, 60, 60}, 60, 60, 60, 60, 0},
        {"outlier moves the mean, not the median", {10, 10, 10, 10, 110}, 10, 10, 110, 30,
         std::sqrt(8000.0 / 4)},
    };
    for (const TStatisticsCase& c : cases) {
        const TSampleStatistics s = SampleStatistics(c.samples);
        EXPECT_EQ(s.Count, static_cast<int>(c.samples.size())) << c.name;
        EXPECT_DOUBLE_EQ(s.Median, c.median) << c.name;
        EXPECT_DOUBLE_EQ(s.Min, c.min) << c.name;
        EXPECT_DOUBLE_EQ(s.Max, c.max) << c.name;
        EXPECT_DOUBLE_EQ(s.Mean, c.mean) << c.name;
        // The root and the division may round differently in the last bits, so these two figures
        // get an absolute tolerance.
        EXPECT_NEAR(s.StdDev, c.stddev, 1e-12) << c.name;
        EXPECT_NEAR(s.Cv, c.stddev / c.mean, 1e-12) << c.name;
    }
}

TEST(BenchmarkStatisticsTest, NoSamplesGiveZerosNotNaN)
{
    const TSampleStatistics s = SampleStatistics({});
    EXPECT_EQ(s.Count, 0);
    EXPECT_EQ(s.Median, 0);
    EXPECT_EQ(s.Cv, 0);
    // Two samples of zero have mean 0, so deviation over mean would be 0 / 0, a NaN; the expected
    // answer is 0, as for no samples.
    EXPECT_EQ(SampleStatistics({0, 0}).Cv, 0);
}

TSampleStatistics Spread(double median, double min, double max)
{
    TSampleStatistics s;
    s.Median = median;
    s.Min = min;
    s.Max = max;
    return s;
}

// Each rank ends in a blank, so the expected strings do too: two tied firsts and a third read "1=
// 1= 3 ".
std::string RankText(const std::vector<TRank>& ranks)
{
    std::string text;
    for (const TRank& r : ranks)
        text += std::to_string(r.Rank) + (r.Tied ? "= " : " ");
    return text;
}

struct TRankCase {
    const char* name;
    std::vector<TSampleStatistics> rows;
    const char* ranks;  // by row, in the rows' order
};

TEST(BenchmarkStatisticsTest, RanksShareWhereMediansLieWithinEachOthersSpread)
{
    // In the chain case 1.9 lies inside the second row's 1.3 to 2.0 but outside the first row's
    // 0.9 to 1.5, so it starts a new group, with rank 3 because two rows stand before it.
    const TRankCase cases[] = {
        {"apart", {Spread(3, 2.9, 3.1), Spread(1, 0.9, 1.1), Spread(2, 1.9, 2.1)}, "3 1 2 "},
        {"second median inside the first's spread",
         {Spread(10, 9, 12), Spread(11, 10.9, 11.1), Spread(20, 19, 21)}, "1= 1= 3 "},
        {"first median inside the second's spread only",
         {Spread(10, 9.9, 10.1), Spread(10.5, 9.95, 11)}, "1= 1= "},
        {"spreads overlap but neither median lies in the other",
         {Spread(10, 9, 10.4), Spread(11, 10.6, 12)}, "1 2 "},
        {"the group is measured against its first row, not a chain",
         {Spread(1, 0.9, 1.5), Spread(1.4, 1.3, 2.0), Spread(1.9, 1.8, 2.1)}, "1= 1= 3 "},
        {"a second group after a gap",
         {Spread(1, 0.5, 1.5), Spread(1.2, 1.1, 1.3), Spread(5, 4, 6), Spread(5.5, 5.4, 5.6)},
         "1= 1= 3= 3= "},
        {"equal medians, no spread", {Spread(4, 4, 4), Spread(4, 4, 4)}, "1= 1= "},
        {"one row", {Spread(4, 3, 5)}, "1 "},
    };
    for (const TRankCase& c : cases)
        EXPECT_EQ(RankText(RanksWithTies(c.rows)), c.ranks) << c.name;
    EXPECT_TRUE(RanksWithTies({}).empty());
}

}  // namespace
