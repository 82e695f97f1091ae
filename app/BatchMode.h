#pragma once
// The switches of an unattended run, read from the arguments alone: no
// window is needed to know what a run will do.
#include "ProgramArguments.h"

#include <string>

// Whether some argument after the program's own path is a switch character,
// "-" or "/", followed by exactly the letter, in any case.
bool FindCmdLineSwitch(const TArguments& arguments, char letter);

struct TBatchSwitches {
    bool Clear = false;      // C: delete both logs first
    bool Benchmark = false;  // B: Benchmark All, then end
    bool Validate = false;   // V: Validate All, then end (only without B)

    // Whether the run ends by itself after its command.
    bool RunsCommand() const { return Benchmark || Validate; }
};

TBatchSwitches ReadBatchSwitches(const TArguments& arguments);

// Switch C: each log that exists is deleted; one that cannot be stays, and
// nothing is reported.
void DeleteLogFiles(const std::string& validationFileName, const std::string& benchmarkFileName);

// Before B or V measures anything: whether its log can be written at the
// end, judged as the write will judge it (links followed under the same
// rule, anything but a regular file refused, a file the writer may not
// change refused, a new file only where the folder takes one). When not,
// message is the error the write would raise, with the folder the log is in
// and that nothing was measured. What this cannot foresee (a full disk, a
// folder made read-only meanwhile) the write still reports.
bool CanWriteLogFile(const std::string& fileName, std::string& message);
