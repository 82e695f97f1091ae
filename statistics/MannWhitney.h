#pragma once
// The two-sided Mann-Whitney U test of two samples of repetition times: the
// test Google Benchmark's compare.py applies to two runs, computed as SciPy's
// mannwhitneyu(x, y, alternative="two-sided") does by default (SciPy 1.10),
// so that a rank shared here means what compare.py would call no difference.
#include <vector>

// The p-value: the exact distribution of U when there are no ties and not
// both samples hold more than 8 values; otherwise the normal approximation
// with the tie correction and the continuity correction. 1 for an empty
// sample.
double MannWhitneyPValue(const std::vector<double>& x, const std::vector<double>& y);

// The smallest p-value two samples of these sizes can give (no ties, every
// value of one below every value of the other); where it is not below the
// level, the test can never tell the samples apart.
double MannWhitneyMinimumPValue(int n1, int n2);

// The level below which two samples count as different: 5 %.
constexpr double MannWhitneyLevel = 0.05;
