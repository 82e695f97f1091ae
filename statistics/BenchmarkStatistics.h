#pragma once
// The figures of a row's repetitions, and the ranking of rows by them.
#include <cstddef>
#include <functional>
#include <vector>

struct TSampleStatistics {
    int Count = 0;
    double Median = 0;
    double Min = 0;
    double Max = 0;
    double Mean = 0;
    // The sample standard deviation (divided by n - 1); 0 for one sample.
    double StdDev = 0;
    // StdDev / Mean, as a fraction; 0 when the mean is 0.
    double Cv = 0;
};

// The statistics of the samples; all zero for none. An even count has the
// mean of the two middle samples as its median.
TSampleStatistics SampleStatistics(std::vector<double> samples);

struct TRank {
    int Rank = 0;
    // Shared with at least one other row.
    bool Tied = false;
};

// Ranks rows by median, fastest (smallest) first, 1-based. Going up the
// medians, a row takes the rank of the first row of the current group when
// `tie(first, row)` says the two cannot be told apart; otherwise it opens a
// group whose rank is its position (1, 1, 3: two rows share the first rank,
// the next one is third).
std::vector<TRank> RanksWithTies(const std::vector<double>& medians,
                                 const std::function<bool(std::size_t, std::size_t)>& tie);

// The ranks of rows of repetition samples: two rows tie when a two-sided
// Mann-Whitney U test cannot tell their samples apart at the 5 % level.
// Where the samples are too few for the test ever to tell two rows apart
// (three repetitions or fewer each), it is not asked: the rows rank by
// median alone, equal medians sharing a rank, and `tested` is false.
std::vector<TRank> RanksByTest(const std::vector<std::vector<double>>& samples, bool& tested);
