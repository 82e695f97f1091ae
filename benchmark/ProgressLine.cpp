#include "benchmark/ProgressLine.h"

#include <unistd.h>

std::string ProgressText(int done, int total, const std::string& text)
{
    return "[" + std::to_string(done) + "/" + std::to_string(total) + "] " + text;
}

void TProgressLine::Show(int done, int total, const std::string& text)
{
    ShowText(ProgressText(done, total, text));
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
    // A second Finish then writes nothing until another line is shown.
    shown_ = false;
}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}
