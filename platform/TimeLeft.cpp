/*
 * Turns the pace of finished work into an estimate of the seconds left, and seconds into short
 * text whose units coarsen as the duration grows.
 */
#include "platform/TimeLeft.h"

#include <cmath>
#include <cstdio>

std::optional<double> SecondsLeftAtPace(double elapsedSeconds, double done, double total, const TTimeLeftRules& rules)
{
    // Written as negated comparisons so that a NaN in either count also ends here with no
    // estimate.
    if (!(total >= done) || !(done >= 0))
        return std::nullopt;
    const bool paceKnown = done > 0 && elapsedSeconds >= rules.LeastSeconds && done >= rules.LeastShare * total;
    // 10 s for 2 of 6 steps leaves 10 * 4 / 2 = 20 s.
    if (paceKnown)
        return elapsedSeconds * (total - done) / done;
    if (rules.StepGuess > 0)
        return rules.StepGuess * (total - done);
    return std::nullopt;
}

std::string DurationText(double seconds)
{
    // Rounded before the unit is chosen, so 59.6 reads "1 min 00 s" and not "60 s"; zero, negative
    // and NaN input give 0.
    const long long whole = seconds > 0 ? std::llround(seconds) : 0;
    char text[48];
    if (whole < 60)
        std::snprintf(text, sizeof text, "%lld s", whole);
    else if (whole < 3600)
        std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
    return text;
}

std::string TimeLeftText(double secondsLeft) { return "about " + DurationText(secondsLeft) + " left"; }
