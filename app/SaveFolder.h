#pragma once
#include <string>

// The folder the Save dialog opens in: the program's own folder, where the
// user may create a file there; otherwise (an installed program, in a folder
// such as /usr/bin) the working folder, where the logs are written too.
std::string SaveFolder(const std::string& programFolder, const std::string& workingFolder);
