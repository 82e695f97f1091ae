#pragma once
// What happens in a benchmark run, as the window hears of it; the window
// decides what each event looks like.
#include <string>

class IBenchmarkView {
public:
    virtual ~IBenchmarkView() = default;
    // The run is about to start its loop: whatever waits is on the screen
    // before the loop, and the run shows as running.
    virtual void RunStarted() = 0;
    // The loop is done: the mean of its results, its run time, its report
    // line.
    virtual void RunFinished(const std::string& resultText, const std::string& runtimeText,
                             const std::string& reportLine) = 0;
};
