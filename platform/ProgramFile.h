#pragma once
#include <string>

namespace platform {

// Full path of the running executable (the target of /proc/self/exe).
std::string ProgramFilePath();

// "a/b/c.txt" -> "c.txt"; "a/b/" -> "".
std::string ExtractFileName(const std::string& path);

// "a/b/c.txt" -> "a/b/" (up to and including the last slash).
std::string ExtractFilePath(const std::string& path);

}  // namespace platform
