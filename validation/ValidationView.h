#pragma once
// What a validation pass does to the window, and nothing more. The main
// window implements it on its widgets; tests implement it with a recorder.
#include "platform/Colors.h"
#include "variants/Precision.h"

#include <string>

class IValidationView {
public:
    virtual ~IValidationView() = default;
    virtual void SetMaxErrorColor(platform::TColor color) = 0;
    // The running largest error, which the edit shows in the general
    // 15-digit format. A pass reports it after every error it counts; the
    // view formats it only when it differs from what the edit shows.
    virtual void SetMaxError(long double maxError) = 0;
    virtual void SetChartLeftAxisLabel(const std::string& caption) = 0;
    virtual void ClearSeries1() = 0;
    // A point of the error curve: empty label, red (the series' own colour).
    virtual void AddSeries1Point(double x, double y) = 0;
    // Paints what changed, without handling input. A repaint of a point
    // alone may wait for the screen's next frame; the view shows it before
    // anything else changes.
    virtual void Repaint() = 0;
    virtual void AppendReportLine(const std::string& line) = 0;
};
