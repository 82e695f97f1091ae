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
