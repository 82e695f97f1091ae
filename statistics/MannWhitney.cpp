#include "statistics/MannWhitney.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

// The number of arrangements of n1 values of one sample among n2 of the
// other with each U = 0 .. n1 n2, as a fraction of all C(n1 + n2, n1): the
// coefficients of the Gaussian binomial prod_i (1 - q^(n2 + i)) / (1 - q^i),
// i = 1 .. n1, normalised. Doubles keep the relative precision the p-value
// needs even where the count itself would overflow 64 bits.
std::vector<double> ExactDistribution(int n1, int n2)
{
    if (n1 > n2)
        std::swap(n1, n2);
    const int top = n1 * n2;
    std::vector<double> c(static_cast<std::size_t>(top) + 1, 0.0);
    c[0] = 1;
    int degree = 0;
    for (int i = 1; i <= n1; ++i) {
        // Times (1 - q^(n2 + i)), then divided by (1 - q^i): a running sum
        // with stride i. The quotient is a polynomial at every step.
        // The running sum goes over the whole product, so that the terms
        // above the quotient's degree cancel to 0.
        const int shift = n2 + i;
        const int productDegree = std::min(top, degree + shift);
        for (int k = productDegree; k >= shift; --k)
            c[k] -= c[k - shift];
        for (int k = i; k <= productDegree; ++k)
            c[k] += c[k - i];
        degree += n2;
    }
    const double total = std::accumulate(c.begin(), c.end(), 0.0);
    for (double& v : c)
        v /= total;
    return c;
}

// P(U >= u) under the exact distribution.
double ExactSurvival(int u, int n1, int n2)
{
    const std::vector<double> p = ExactDistribution(n1, n2);
    double sum = 0;
    for (std::size_t k = static_cast<std::size_t>(std::max(u, 0)); k < p.size(); ++k)
        sum += p[k];
    return sum;
}

}  // namespace

double MannWhitneyPValue(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n1 = x.size();
    const std::size_t n2 = y.size();
    if (n1 == 0 || n2 == 0)
        return 1;

    // Ranks of the pooled sample, ties given the mean of their ranks.
    std::vector<std::pair<double, bool>> pooled;
    for (double v : x)
        pooled.emplace_back(v, true);
    for (double v : y)
        pooled.emplace_back(v, false);
    std::sort(pooled.begin(), pooled.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t n = pooled.size();
    double rankSumX = 0;
    double tieTerm = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        while (j < n && pooled[j].first == pooled[i].first)
            ++j;
        const double t = static_cast<double>(j - i);
        const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
        for (std::size_t k = i; k < j; ++k)
            if (pooled[k].second)
                rankSumX += rank;
        tieTerm += t * t * t - t;
        i = j;
    }
    const double d1 = static_cast<double>(n1);
    const double d2 = static_cast<double>(n2);
    const double u1 = rankSumX - d1 * (d1 + 1) / 2;
    const double u = std::max(u1, d1 * d2 - u1);

    double p;
    if ((n1 > 8 && n2 > 8) || tieTerm > 0) {
        const double dn = static_cast<double>(n);
        const double s = std::sqrt(d1 * d2 / 12 * ((dn + 1) - tieTerm / (dn * (dn - 1))));
        const double z = s > 0 ? (u - d1 * d2 / 2 - 0.5) / s : 0;
        p = 2 * (0.5 * std::erfc(z / std::sqrt(2.0)));
        if (s == 0)
            p = 1;
    } else {
        p = 2 * ExactSurvival(static_cast<int>(std::lround(u)), static_cast<int>(n1), static_cast<int>(n2));
    }
    return std::clamp(p, 0.0, 1.0);
}

double MannWhitneyMinimumPValue(int n1, int n2)
{
    if (n1 <= 0 || n2 <= 0)
        return 1;
    // Both arrangements that separate the samples completely, of C(n1 + n2, n1).
    double arrangements = 1;
    for (int k = 1; k <= std::min(n1, n2); ++k)
        arrangements = arrangements * (std::max(n1, n2) + k) / k;
    return std::min(1.0, 2 / arrangements);
}
