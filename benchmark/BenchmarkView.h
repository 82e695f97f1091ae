#pragma once
// What a benchmark run does to the window, and nothing more.
#include "platform/Colors.h"
#include "variants/Precision.h"

#include <string>

class IBenchmarkView {
public:
    virtual ~IBenchmarkView() = default;
    virtual void SetRuntimeText(const std::string& text) = 0;
    virtual void SetRuntimeColor(platform::TColor color) = 0;
    virtual void SetResultText(const std::string& text) = 0;
    // Paints what changed at once, without handling input.
    virtual void Repaint() = 0;
    virtual void AppendReportLine(const std::string& line) = 0;
};
