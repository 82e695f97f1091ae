/*
 * Reduces repetition samples to summary figures and ranks rows by their medians. RanksByTest takes
 * each row's median from SampleStatistics, decides whether the samples are large enough for the U
 * test, and hands RanksWithTies the matching rule for a tie.
 */
#include "statistics/BenchmarkStatistics.h"

#include "statistics/MannWhitney.h"

#include <algorithm>
#include <cmath>
#include <numeric>

TSampleStatistics SampleStatistics(std::vector<double> samples)
{
    TSampleStatistics s;
    s.Count = static_cast<int>(samples.size());
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    s.Min = samples.front();
    s.Max = samples.back();
    // Needs the sorted order: 1, 2, 4, 9 has n = 4 and gives (samples[1] + samples[2]) / 2 = 3.
    s.Median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    s.Mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(n);
    if (n > 1) {
        double squares = 0;
        for (double x : samples)
            squares += (x - s.Mean) * (x - s.Mean);
        s.StdDev = std::sqrt(squares / static_cast<double>(n - 1));
    }
    s.Cv = s.Mean != 0 ? s.StdDev / s.Mean : 0;
    return s;
}

std::vector<TRank> RanksWithTies(const std::vector<double>& medians,
                                 const std::function<bool(std::size_t, std::size_t)>& tie)
{
    std::vector<std::size_t> order(medians.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so rows of equal median keep their given order.
    std::stable_sort(order.begin(), order.end(),
                     [&medians](std::size_t a, std::size_t b) { return medians[a] < medians[b]; });

    std::vector<TRank> ranks(medians.size());
    std::size_t leader = 0;
    for (std::size_t position = 0; position < order.size(); ++position) {
        const std::size_t row = order[position];
        // Compared with the group's first row, not the previous one, so ties do not chain: if 10
        // ties with 11 and 11 with 12, but 10 not with 12, the ranks are 1, 1, 3.
        if (position > 0 && tie(order[leader], row)) {
            ranks[row].Rank = ranks[order[leader]].Rank;
            ranks[row].Tied = true;
            ranks[order[leader]].Tied = true;
        } else {
            leader = position;
            ranks[row].Rank = static_cast<int>(position) + 1;
        }
    }
    return ranks;
}

std::vector<TRank> RanksByTest(const std::vector<std::vector<double>>& samples, bool& tested)
{
    std::vector<double> medians;
    tested = !samples.empty();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        medians.push_back(SampleStatistics(samples[i]).Median);
        // A single pair too small to reach the level turns the test off for all rows, so that one
        // rule ranks them all.
        for (std::size_t j = 0; j < i; ++j)
            if (MannWhitneyMinimumPValue(static_cast<int>(samples[i].size()), static_cast<int>(samples[j].size())) >=
                MannWhitneyLevel)
                tested = false;
    }
    if (!tested)
        return RanksWithTies(medians, [&medians](std::size_t a, std::size_t b) { return medians[a] == medians[b]; });
    return RanksWithTies(medians, [&samples](std::size_t a, std::size_t b) {
        return MannWhitneyPValue(samples[a], samples[b]) >= MannWhitneyLevel;
    });
}
