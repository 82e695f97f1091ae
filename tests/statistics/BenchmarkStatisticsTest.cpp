#include "statistics/BenchmarkStatistics.h"
#include "statistics/MannWhitney.h"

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
        {"outlier moves the mean, not the median", {10, 10, 10, 10, 110}, 10, 10, 110, 30, std::sqrt(8000.0 / 4)},
    };
    for (const TStatisticsCase& c : cases) {
        const TSampleStatistics s = SampleStatistics(c.samples);
        EXPECT_EQ(s.Count, static_cast<int>(c.samples.size())) << c.name;
        EXPECT_DOUBLE_EQ(s.Median, c.median) << c.name;
        EXPECT_DOUBLE_EQ(s.Min, c.min) << c.name;
        EXPECT_DOUBLE_EQ(s.Max, c.max) << c.name;
        EXPECT_DOUBLE_EQ(s.Mean, c.mean) << c.name;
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
    EXPECT_EQ(SampleStatistics({0, 0}).Cv, 0);
}

std::string RankText(const std::vector<TRank>& ranks)
{
    std::string text;
    for (const TRank& r : ranks)
        text += std::to_string(r.Rank) + (r.Tied ? "= " : " ");
    return text;
}

// The p-values SciPy 1.10.1 gives, computed once with Debian's python3-scipy:
// scipy.stats.mannwhitneyu(x, y, alternative="two-sided").pvalue. Exact
// distribution (no ties, small samples), the normal approximation with ties,
// and with both samples above 8.
TEST(BenchmarkStatisticsTest, MannWhitneyPValueIsScipys)
{
    const struct {
        const char* name;
        std::vector<double> x, y;
        double p;
    } cases[] = {
        {"apart, 5 and 5", {1.0, 1.1, 1.2, 1.3, 1.4}, {2.0, 2.1, 2.2, 2.3, 2.4}, 0.007936507936507936},
        {"interleaved", {10.0, 10.2, 10.4, 10.9, 11.5}, {10.1, 10.6, 10.8, 11.2, 11.6}, 0.5476190476190477},
        {"shifted with an outlier",
         {1.00, 1.02, 1.05, 1.07, 1.30},
         {1.04, 1.08, 1.09, 1.11, 1.12},
         0.30952380952380953},
        {"ties", {1.0, 1.0, 2.0, 3.0}, {1.0, 2.0, 2.0, 4.0, 5.0}, 0.37485714268334},
        {"10 and 12",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5},
         0.011129227614007952},
        {"3 and 7", {5.0, 6.0, 7.0}, {1.0, 2.0, 3.0, 4.0, 8.0, 9.0, 10.0}, 0.8333333333333333},
        {"apart, 4 and 4", {1.0, 2.0, 3.0, 4.0}, {5.0, 6.0, 7.0, 8.0}, 0.02857142857142857},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(MannWhitneyPValue(c.x, c.y), c.p, 1e-12) << c.name;
        EXPECT_NEAR(MannWhitneyPValue(c.y, c.x), c.p, 1e-12) << c.name << ", swapped";
    }
    EXPECT_EQ(MannWhitneyPValue({}, {1.0}), 1.0);
}

TEST(BenchmarkStatisticsTest, TheTestNeedsFourRepetitionsToTellRowsApart)
{
    EXPECT_DOUBLE_EQ(MannWhitneyMinimumPValue(3, 3), 0.1);
    EXPECT_DOUBLE_EQ(MannWhitneyMinimumPValue(4, 4), 2.0 / 70);
    EXPECT_DOUBLE_EQ(MannWhitneyMinimumPValue(5, 5), 2.0 / 252);
    EXPECT_DOUBLE_EQ(MannWhitneyMinimumPValue(1, 1), 1.0);
    // The smallest p really is what two separated samples give.
    EXPECT_NEAR(MannWhitneyPValue({1, 2, 3, 4}, {5, 6, 7, 8}), MannWhitneyMinimumPValue(4, 4), 1e-15);
}

TEST(BenchmarkStatisticsTest, RanksShareWhereTheUTestCannotTellRowsApart)
{
    const std::vector<double> fast = {1.0, 1.1, 1.2, 1.3, 1.4};
    const std::vector<double> alsoFast = {1.05, 1.15, 1.25, 1.35, 1.45};  // interleaved with fast
    // Like alsoFast (p = 0.0556), not like fast (p = 0.0317): a chain of
    // neighbours would tie it with both.
    const std::vector<double> between = {1.32, 1.36, 1.46, 1.5, 1.6};
    const std::vector<double> slow = {2.0, 2.1, 2.2, 2.3, 2.4};
    const std::vector<double> alsoSlow = {2.05, 2.15, 2.25, 2.35, 2.45};
    const struct {
        const char* name;
        std::vector<std::vector<double>> rows;
        const char* ranks;  // by row, in the rows' order
    } cases[] = {
        {"apart", {slow, fast}, "2 1 "},
        {"interleaved", {alsoFast, fast, slow}, "1= 1= 3 "},
        // between ties with alsoFast but is told apart from fast, the leader.
        {"the group is measured against its first row, not a chain", {fast, alsoFast, between}, "1= 1= 3 "},
        {"a second group after a gap", {fast, alsoFast, slow, alsoSlow}, "1= 1= 3= 3= "},
        {"one row", {fast}, "1 "},
    };
    // The data above say what their comments say, so that the case that
    // needs it separates the leader rule from the chain.
    ASSERT_GE(MannWhitneyPValue(alsoFast, between), MannWhitneyLevel);
    ASSERT_LT(MannWhitneyPValue(fast, between), MannWhitneyLevel);
    for (const auto& c : cases) {
        bool tested = false;
        EXPECT_EQ(RankText(RanksByTest(c.rows, tested)), c.ranks) << c.name;
        EXPECT_TRUE(tested) << c.name;
    }
    bool tested = true;
    EXPECT_TRUE(RanksByTest({}, tested).empty());
}

// The level is 5 %, neither 10 % nor 2.5 %: pairs on both sides of it and
// close to it, from the exact distribution (5 and 5 repetitions) and from
// the normal approximation (9 and 9). The p-values are SciPy's, as above.
TEST(BenchmarkStatisticsTest, RowsTieFromTheFivePercentLevelOn)
{
    const std::vector<double> five = {1.0, 1.1, 1.2, 1.3, 1.4};
    const std::vector<double> nine = {10.0, 10.1, 10.2, 10.3, 10.4, 10.5, 10.6, 10.7, 10.8};
    const struct {
        const char* name;
        std::vector<double> fast, slow;
        double p;
        const char* ranks;
    } cases[] = {
        {"5 and 5, p = 0.0952", five, {1.15, 1.35, 1.45, 1.5, 1.6}, 0.09523809523809523, "1= 1= "},
        {"5 and 5, p = 0.0556", five, {1.25, 1.35, 1.45, 1.5, 1.6}, 0.05555555555555555, "1= 1= "},
        {"5 and 5, p = 0.0317", five, {1.32, 1.36, 1.45, 1.5, 1.6}, 0.031746031746031744, "1 2 "},
        {"9 and 9, p = 0.0521",
         nine,
         {10.35, 10.45, 10.55, 10.57, 10.65, 10.75, 10.85, 10.95, 11.05},
         0.052058768750600205,
         "1= 1= "},
        {"9 and 9, p = 0.0423",
         nine,
         {10.35, 10.45, 10.55, 10.65, 10.67, 10.75, 10.85, 10.95, 11.05},
         0.04226010608395664,
         "1 2 "},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(MannWhitneyPValue(c.fast, c.slow), c.p, 1e-12) << c.name;
        bool tested = false;
        EXPECT_EQ(RankText(RanksByTest({c.fast, c.slow}, tested)), c.ranks) << c.name;
        EXPECT_TRUE(tested) << c.name;
    }
}

TEST(BenchmarkStatisticsTest, TooFewRepetitionsRankByMedianAlone)
{
    // Three repetitions: even samples far apart cannot be told apart at 5 %,
    // so nothing is tied on the test's word, only equal medians share.
    bool tested = true;
    EXPECT_EQ(RankText(RanksByTest({{3, 3.1, 3.2}, {1, 1.1, 1.2}, {1.05, 1.1, 1.3}}, tested)), "3 1= 1= ");
    EXPECT_FALSE(tested);
    EXPECT_EQ(RankText(RanksByTest({{2.0}, {1.0}}, tested)), "2 1 ");
    EXPECT_FALSE(tested);
}

}  // namespace
