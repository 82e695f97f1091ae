#pragma once
// --version: the program's name and its full file version, read from the
// same version note as the caption's version text.
#include <string>

struct TVersionOptions {
    bool Asked = false;
};

// "arccos-bench 1.7.1.7"
std::string ProgramVersionLine();

// Prints ProgramVersionLine() to stdout; 0.
int RunVersionCommand(const TVersionOptions& options);
