/*
 * Keeps one settings object for the whole process, built on first use.
 */
#include "FormatSettings.h"

namespace platform {

TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

}  // namespace platform
