#pragma once
// Keeps the chart's axes around the points of the current curve. The
// ranges grow in steps (the x range doubles its span, the y range goes to
// the next 1, 2 or 5 times a power of ten, symmetric about zero), so a pass
// changes its axes a handful of times and every other repaint redraws the
// curve alone. A sweep from -1 ends on [-1, 1], a round trip on [-1, 0].
class QCustomPlot;

class TChartAxes {
public:
    void Reset() { empty_ = true; }

    // Whether the point left the ranges, which then have grown around it.
    bool Add(double x, double y);

    // Sets the chart's axes to the ranges; an empty curve leaves them.
    void Apply(QCustomPlot* chart) const;

private:
    bool empty_ = true;
    double xLow_ = -1, xHigh_ = 1, yHalf_ = 1;
};
