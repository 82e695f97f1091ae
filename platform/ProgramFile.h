#pragma once
#include <string>

namespace platform {

// Full path of the running program as it was started: the name the kernel
// executed, made absolute against the folder the program started in. When
// the dynamic loader started the program (ld-linux-x86-64.so.2 ./program),
// this is the program, not the loader.
std::string ProgramFilePath();

// path as it stands when absolute; otherwise the current folder joined to it,
// leading "./" left out. Empty stays empty.
std::string AbsoluteProgramPath(const std::string& path);

// "a/b/c.txt" -> "c.txt"; "a/b/" -> "".
std::string ExtractFileName(const std::string& path);

// "a/b/c.txt" -> "a/b/" (up to and including the last slash).
std::string ExtractFilePath(const std::string& path);

}  // namespace platform
