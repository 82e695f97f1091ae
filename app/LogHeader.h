#pragma once
#include "report/LogEntry.h"

// The texts of a log entry's two header lines, read now: the date and time
// in the user's short date and long time formats, the program file, its
// version and settings, the system and the processor.
TLogHeader CurrentLogHeader();
