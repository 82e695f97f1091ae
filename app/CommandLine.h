#pragma once
// The command line beyond the switches /C /B /V: GNU-style long options
// (--help, --version and the long commands of LongCommands.cpp), read
// without an application object and without a display.
#include "ProgramArguments.h"

#include <optional>
#include <string>
#include <vector>

// Reads the long options. When they ask for something (--help, a command)
// or are wrong (an unknown --option, a missing value), does it and returns
// the exit status: 0 for help, the command's own status, 2 for a wrong
// option, whose message goes to stderr. Otherwise returns nothing, and the
// arguments keep their meaning as switches; arguments that are not long
// options are never looked at here.
std::optional<int> RunLongOptions(const TArguments& arguments);

// What --help prints.
std::string HelpText();

// Every long option the parser knows, as "--name", in the order defined.
std::vector<std::string> LongOptionNames();
