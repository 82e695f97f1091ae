#pragma once
// printf formatting in the C locale, whatever locale the process runs
// under. A window's application sets the user's locale for the C library
// at start-up, under which printf writes 0,5000 for one half; the texts
// that read the same everywhere (the accuracy table, the JSON) are made
// here, always with a point.
#include <string>

namespace platform {

std::string FormatInCLocale(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
