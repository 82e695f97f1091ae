/*
 * Keeps one status line up to date by overwriting it in place. The first Show works out an
 * estimate and hands on to the second, which builds the text for ShowText; Finish erases what
 * ShowText left. When disabled, none of them writes anything.
 */
#include "platform/ProgressLine.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// clock_ must stay declared before start_ in the class, since start_ is initialised by calling it.
TProgressLine::TProgressLine(std::ostream& out, bool enabled, TClock clock)
    : out_(out), enabled_(enabled), clock_(clock ? std::move(clock) : TClock(SteadySeconds)), start_(clock_())
{
}

double TProgressLine::ElapsedSeconds() const { return clock_() - start_; }

std::string ProgressText(int done, int total, const std::string& text)
{
    return "[" + std::to_string(done) + "/" + std::to_string(total) + "] " + text;
}

std::string ProgressTimesText(double elapsedSeconds, std::optional<double> secondsLeft)
{
    std::string text = DurationText(elapsedSeconds) + " elapsed";
    if (secondsLeft)
        text += ", " + TimeLeftText(*secondsLeft);
    return text;
}

void TProgressLine::Show(int done, int total, const std::string& text)
{
    if (!enabled_)
        return;
    // The step shown starts now: the ones before it are what is done.
    const double elapsed = ElapsedSeconds();
    // Showing step 4 of 10 passes 3 as the steps done, so the pace leaves out the step just
    // starting.
    Show(done, total, text, SecondsLeftAtPace(elapsed, done - 1, total));
}

void TProgressLine::Show(int done, int total, const std::string& text, std::optional<double> secondsLeft)
{
    if (!enabled_)
        return;
    ShowText(ProgressText(done, total, text) + ", " + ProgressTimesText(ElapsedSeconds(), secondsLeft));
}

void TProgressLine::ShowText(const std::string& text)
{
    if (!enabled_)
        return;
    // Back to the start of the line, the new text, the rest of the old one erased.
    out_ << '\r' << text << "\x1b[K" << std::flush;
    shown_ = true;
}

void TProgressLine::Finish()
{
    if (!enabled_ || !shown_)
        return;
    out_ << "\r\x1b[K" << std::flush;
    // A second Finish writes nothing until another text is shown.
    shown_ = false;
}

// isatty gives 0 for a closed descriptor too, which then counts as no terminal.
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
