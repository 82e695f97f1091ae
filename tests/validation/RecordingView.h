#pragma once
// A validation view that keeps everything a pass does to it: the chart as it
// would stand (cleared, then the points in order), every edit text and
// colour, and the order of all calls, for tests that check what a pass
// shows and when.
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
    // One letter per call, in order: C colour, T text, L axis label,
    // X clear, P point, R repaint, A report line appended.
    std::string calls;

    std::vector<platform::TColor> colors;
    std::vector<std::string> maxErrorTexts;
    std::vector<std::string> captions;
    std::vector<TChartPoint> series1;  // what the chart holds now
    std::vector<std::string> reportLines;

    void SetMaxErrorColor(platform::TColor color) override
    {
        calls += 'C';
        colors.push_back(color);
    }
    // The text the window shows for it.
    void SetMaxError(long double maxError) override
    {
        calls += 'T';
        maxErrorTexts.push_back(platform::FormatGeneral15(maxError));
    }
    void SetChartLeftAxisLabel(const std::string& caption) override
    {
        calls += 'L';
        captions.push_back(caption);
    }
    void ClearSeries1() override
    {
        calls += 'X';
        series1.clear();
    }
    void AddSeries1Point(double x, double y) override
    {
        calls += 'P';
        series1.push_back({x, y});
    }
    void Repaint() override { calls += 'R'; }
    void AppendReportLine(const std::string& line) override
    {
        calls += 'A';
        reportLines.push_back(line);
    }
};
