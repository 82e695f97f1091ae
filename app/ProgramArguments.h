#pragma once
// The command line as the program received it. Qt is given the program's
// name alone, so every argument here is the program's own.
#include <string>
#include <vector>

// argv[0] first, then the arguments, as bytes.
using TArguments = std::vector<std::string>;

const TArguments& RememberProgramArguments(int argc, char** argv);
// What was remembered; empty where nothing was (a window made by a test).
const TArguments& ProgramArguments();
