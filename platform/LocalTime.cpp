/*
 * Computes the time of day as a fraction of a day, from the system clock or from given values.
 */
#include "LocalTime.h"

#include <ctime>

namespace platform {

double TimeOfDayFraction(int hours, int minutes, int seconds, int milliseconds)
{
    const long ms = hours * 3600000L + minutes * 60000L + seconds * 1000L + milliseconds;
    // 18:00:00.000 is 64800000 ms of the day's 86400000, so 0.75.
    return static_cast<double>(ms) / 86400000.0;
}

double TimeOfDayFraction()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    return TimeOfDayFraction(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

}  // namespace platform
