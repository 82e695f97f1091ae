#pragma once
// A progress line for a terminal: "[7/30] ArcCos_HRB_IA32_1 Double latency,
// 12 s elapsed, about 40 s left", rewritten in place as a long run goes on
// and erased at its end. Shown only where someone watches (standard error
// is a terminal), so that the texts a script or a log file receives stay as
// they are.
#include "platform/TimeLeft.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

class TProgressLine {
public:
    // Seconds on a clock that only goes forward; the steady clock unless a
    // test gives one.
    using TClock = std::function<double()>;

    TProgressLine(std::ostream& out, bool enabled, TClock clock = {});
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    bool Enabled() const { return enabled_; }
    // Step done of total starts now: the time since the line was made and,
    // from the pace of the steps before, the time left.
    void Show(int done, int total, const std::string& text);
    // The same with the caller's own estimate of the seconds left (nothing:
    // no estimate yet).
    void Show(int done, int total, const std::string& text, std::optional<double> secondsLeft);
    // A line of the caller's own making.
    void ShowText(const std::string& text);
    // Erases the line, when one was shown.
    void Finish();
    // Since the line was made.
    double ElapsedSeconds() const;

private:
    std::ostream& out_;
    bool enabled_;
    bool shown_ = false;
    TClock clock_;
    double start_;
};

// The text of one step: "[done/total] text".
std::string ProgressText(int done, int total, const std::string& text);

// "12 s elapsed, about 40 s left", or "12 s elapsed" without an estimate.
std::string ProgressTimesText(double elapsedSeconds, std::optional<double> secondsLeft);

// Whether standard error is a terminal.
bool StandardErrorIsTerminal();
