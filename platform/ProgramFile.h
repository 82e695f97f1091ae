#pragma once
#include <string>

namespace platform {

// Full path of the running executable (the target of /proc/self/exe).
std::string ProgramFilePath();

// A name that opens the running executable itself, also when the file at
// its path has been replaced since it started.
extern const char* const RunningProgramFile;

// "a/b/c.txt" -> "c.txt"; "a/b/" -> "".
std::string ExtractFileName(const std::string& path);

// "a/b/c.txt" -> "a/b/" (up to and including the last slash).
std::string ExtractFilePath(const std::string& path);

}  // namespace platform
