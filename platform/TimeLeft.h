#pragma once
// The one estimate of the time a long run has left, for the terminal's
// progress line and the window's dialogs alike: the rest goes at the pace of
// what is done, once enough is done for that pace to mean something.
#include <optional>
#include <string>

// What an estimate waits for. The defaults speak after the first step; a
// run of many small steps (the points of an accuracy check) waits until the
// start's noise is behind it.
struct TTimeLeftRules {
    // No estimate before this many seconds have gone...
    double LeastSeconds = 0;
    // ...nor before this share of the work is done.
    double LeastShare = 0;
    // Until then, each step left is taken to last this many seconds (a
    // run's own floor, such as a repetition's minimum time); 0: no estimate.
    double StepGuess = 0;
};

// The seconds left when done of total took elapsedSeconds; nothing when
// nothing can be said (the rules not met and no guess, done beyond total).
std::optional<double> SecondsLeftAtPace(double elapsedSeconds, double done, double total,
                                        const TTimeLeftRules& rules = {});

// A duration in whole seconds: "12 s", "3 min 05 s", "2 h 05 min".
std::string DurationText(double seconds);

// "about 40 s left".
std::string TimeLeftText(double secondsLeft);
