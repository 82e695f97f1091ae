#pragma once
// The program as the kernel runs it, for starting it again in one of its
// internal modes (the check's child, a worker). Started through the dynamic
// loader (ld-linux-x86-64.so.2 PROGRAM), /proc/self/exe is the loader, which
// gets the program as its first argument again. A program file replaced
// while it runs (a rebuild) is still there as /proc/self/exe itself.
#include <string>
#include <vector>

namespace outside {

std::vector<std::string> ThisProgram();

}  // namespace outside
