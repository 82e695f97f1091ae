#pragma once
// A progress line for a terminal: "[7/30] ArcCos_HRB_IA32_1 Double latency",
// rewritten in place as a long run goes on and erased at its end. Shown only
// where someone watches (standard error is a terminal), so that the texts a
// script or a log file receives stay as they are.
#include <ostream>
#include <string>

class TProgressLine {
public:
    TProgressLine(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    bool Enabled() const { return enabled_; }
    void Show(int done, int total, const std::string& text);
    // A line of the caller's own making.
    void ShowText(const std::string& text);
    // Erases the line, when one was shown.
    void Finish();

private:
    std::ostream& out_;
    bool enabled_;
    bool shown_ = false;
};

// The text of one step: "[done/total] text".
std::string ProgressText(int done, int total, const std::string& text);

// Whether standard error is a terminal.
bool StandardErrorIsTerminal();
