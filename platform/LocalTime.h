#pragma once
// The local time of day, with milliseconds, as a fraction of a day.
namespace platform {

double TimeOfDayFraction();

// The fraction for a given clock reading; pure, for tests.
double TimeOfDayFraction(int hours, int minutes, int seconds, int milliseconds);

}  // namespace platform
