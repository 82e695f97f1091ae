#pragma once
// The user's locale as the number and date texts see it. The window sets
// these once at start-up from the system locale; the logic below it reads
// them and never includes a toolkit header.
namespace platform {

struct TFormatSettings {
    char DecimalSeparator = '.';
};

TFormatSettings& FormatSettings();

}  // namespace platform
