/*
 * Condenses samples into summary figures and ranks rows of such figures by median, smallest first.
 * Median sets the order, while Min and Max decide which rows tie.
 */
#include "benchmark/BenchmarkStatistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// Takes a copy, so sorting leaves the caller's samples in order. For 1, 2, 3, 10 the median is
// 2.5, the mean 4, the deviation sqrt(50 / 3) = 4.08 and the cv 1.02.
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

namespace {

bool Within(double value, const TSampleStatistics& row)
{
    return row.Min <= value && value <= row.Max;
}

// One direction is enough: medians 9 in [1, 10] and 5 in [4, 6] tie, though 9 lies outside the
// second range.
bool Tie(const TSampleStatistics& a, const TSampleStatistics& b)
{
    return Within(a.Median, b) || Within(b.Median, a);
}

}  // namespace

std::vector<TRank> RanksWithTies(const std::vector<TSampleStatistics>& rows)
{
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&rows](std::size_t a, std::size_t b) { return rows[a].Median < rows[b].Median; });

    std::vector<TRank> ranks(rows.size());
    std::size_t leader = 0;
    for (std::size_t position = 0; position < order.size(); ++position) {
        const std::size_t row = order[position];
        // Compared with the leader of the group, not the row before, so ties don't chain. Medians
        // 10 in [9, 11], 11 in [10, 12.5] and 12 in [11.5, 13] get ranks 1, 1, 3.
        if (position > 0 && Tie(rows[order[leader]], rows[row])) {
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
