#pragma once
// Another program run to its end with a time limit, started directly (never
// through a shell), its output read line by line through a pipe.
#include <chrono>
#include <string>
#include <vector>

namespace outside {

struct TProcessStart {
    // The program first, as execv takes them.
    std::vector<std::string> Arguments;
    // Look the program up in PATH (posix_spawnp) instead of taking it as a path.
    bool SearchPath = false;
    // The folder it runs in; empty for this process's own.
    std::string Folder;
    // The descriptor the pipe becomes in the program: 1 takes both its
    // standard output and standard error; any other leaves standard error
    // to this process's and sends standard output to /dev/null, so that
    // whatever the program prints cannot mix with what it reports.
    int PipeDescriptor = 1;
    // How long the program may run before it is killed (SIGKILL).
    std::chrono::milliseconds TimeLimit{60000};
    // The limit counts from the last line read instead of from the start.
    bool LimitPerLine = false;
};

struct TProcessEnd {
    // The errno of a start that failed (ENOENT: no such program); nothing
    // ran and nothing else here means anything.
    int StartError = 0;
    bool TimedOut = false;
    // waitpid's status.
    int Status = 0;
    // What came through the pipe, line by line, the last one also without
    // its newline; beyond a megabyte the rest is read and left out.
    std::vector<std::string> Lines;
};

TProcessEnd RunProcess(const TProcessStart& start);

// "SIGSEGV (Segmentation fault)".
std::string SignalText(int signal);

}  // namespace outside
