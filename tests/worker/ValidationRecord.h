#pragma once
// A validation view that records each event of a run as a line of text
// (a pass started with its caption, each point, each verdict with its
// line), for tests that compare two runs' events or look for one.
#include "validation/ValidationView.h"

#include <string>
#include <vector>

class TValidationRecord : public IValidationView {
public:
    void PassStarted(TPrecision, const std::string& caption) override { Events.push_back("start " + caption); }
    void PointComputed(double x, double y) override
    {
        Events.push_back("point " + std::to_string(x) + " " + std::to_string(y));
    }
    void MaxErrorChanged(long double) override {}
    void PassFinished(bool passed, const std::string& line) override
    {
        Events.push_back(std::string(passed ? "passed " : "failed ") + line);
    }
    std::vector<std::string> Events;
};
