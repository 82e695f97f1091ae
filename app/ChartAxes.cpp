/*
 * Fits two ranges around the finite points fed to Add and hands them to the chart in Apply. The
 * first point after a reset starts a fresh range, and later points can only widen it.
 */
#include "ChartAxes.h"

#include <qcustomplot.h>

#include <cmath>

namespace {

// The smallest 1, 2 or 5 times a power of ten that is at least v; 1 for 0.
double NiceAbove(double v)
{
    if (!(v > 0))
        return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= v)
            return m * decade;
    return 10 * decade;
}

}  // namespace

bool TChartAxes::Add(double x, double y)
{
    // An infinite x would double the span until the range itself became infinite.
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if (empty_) {
        empty_ = false;
        xLow_ = x;
        // The span then runs 0.25, 0.5, 1, 2 as x climbs.
        xHigh_ = x + 0.25;
        yHalf_ = NiceAbove(std::abs(y));
        return true;
    }
    bool grew = false;
    while (x > xHigh_) {
        xHigh_ = xLow_ + 2 * (xHigh_ - xLow_);
        grew = true;
    }
    while (x < xLow_) {
        xLow_ = xHigh_ - 2 * (xHigh_ - xLow_);
        grew = true;
    }
    if (std::abs(y) > yHalf_) {
        yHalf_ = NiceAbove(std::abs(y));
        grew = true;
    }
    return grew;
}

void TChartAxes::Apply(QCustomPlot* chart) const
{
    if (empty_)
        return;
    chart->xAxis->setRange(xLow_, xHigh_);
    chart->yAxis->setRange(-yHalf_, yHalf_);
}
