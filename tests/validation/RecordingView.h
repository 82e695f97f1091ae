#pragma once
// A validation view that keeps everything a pass tells it: the chart as it
// would stand (emptied when a pass starts, then the points in order), every
// maximum as the edit's text, the verdicts, and the order of all events,
// for tests that check what a pass reports and when.
#include "platform/NumberFormat.h"
#include "validation/ValidationView.h"

#include <string>
#include <vector>

struct TChartPoint {
    double x;
    double y;
    bool operator==(const TChartPoint&) const = default;
};

class TRecordingView : public IValidationView {
public:
    // One letter per event, in order: S pass started, P point, T running
    // maximum, V verdict.
    std::string calls;

    std::vector<TPrecision> precisions;  // of each pass started
    std::vector<std::string> captions;
    std::vector<TChartPoint> series1;  // what the chart holds now
    std::vector<std::string> maxErrorTexts;
    std::vector<bool> verdicts;  // passed, per verdict
    std::vector<std::string> reportLines;

    void PassStarted(TPrecision precision, const std::string& axisCaption) override
    {
        calls += 'S';
        precisions.push_back(precision);
        captions.push_back(axisCaption);
        series1.clear();
    }
    void PointComputed(double x, double y) override
    {
        calls += 'P';
        series1.push_back({x, y});
    }
    // The text the window shows for it.
    void MaxErrorChanged(long double maxError) override
    {
        calls += 'T';
        maxErrorTexts.push_back(platform::FormatGeneral15(maxError));
    }
    void PassFinished(bool passed, const std::string& reportLine) override
    {
        calls += 'V';
        verdicts.push_back(passed);
        reportLines.push_back(reportLine);
    }
};
