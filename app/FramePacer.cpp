/*
 * Derives the wait between repaints from the screen and restarts it whenever the clock changes.
 */
#include "FramePacer.h"

#include <QGuiApplication>
#include <QScreen>

#include <chrono>

std::int64_t TFramePacer::ScreenFrameInterval()
{
    qreal hertz = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        hertz = screen->refreshRate();
    // Negated so that a NaN rate also falls back to 60, giving 16,666,666 ns.
    if (!(hertz >= 20 && hertz <= 500))
        hertz = 60;
    return static_cast<std::int64_t>(1e9 / hertz);
}

std::int64_t TFramePacer::SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TFramePacer::TFramePacer() : clock_(SteadyNanoseconds), interval_(ScreenFrameInterval())
{
    // The first repaint that may wait does not.
    last_ = clock_() - interval_;
}

void TFramePacer::SetClock(TClock clock)
{
    clock_ = std::move(clock);
    // Times from two clocks don't compare, so last_ is read afresh.
    last_ = clock_() - interval_;
}
