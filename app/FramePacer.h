#pragma once
// Decides whether a repaint that may wait is due: one frame interval after
// the last repaint carried out. On an X server every repaint is a round
// trip to the server, so a validation pass that painted each of its points
// spent most of its time waiting; painted at the screen's rate it shows the
// same growing curve.
#include <cstdint>
#include <functional>

class TFramePacer {
public:
    // Nanoseconds on a monotonic clock.
    using TClock = std::function<std::int64_t()>;

    // The screen's frame interval, from its refresh rate (60 Hz where the
    // platform reports none that is plausible).
    static std::int64_t ScreenFrameInterval();
    static std::int64_t SteadyNanoseconds();

    TFramePacer();

    bool Due() const { return clock_() - last_ >= interval_; }
    void Painted() { last_ = clock_(); }

    void SetClock(TClock clock);

private:
    TClock clock_;
    std::int64_t interval_;
    std::int64_t last_;
};
