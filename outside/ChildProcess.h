#pragma once
// Another program run to its end with a time limit, started directly (never
// through a shell), its output read line by line through a pipe.
#include <chrono>
#include <cstdint>
#include <functional>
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
    // What the program reads on its standard input, there whole before it
    // starts; at most PIPE_BUF bytes. Empty: /dev/null.
    std::string Input;
    // How long the program may run in all before it is killed (SIGKILL).
    std::chrono::milliseconds TimeLimit{60000};
    // A shorter limit for each step the program reports, counted from the
    // start and again from each line StartsStep accepts; zero for none. The
    // lines StartsStep turns down count for nothing, so output the program
    // does not mean as a report cannot keep it alive.
    std::chrono::milliseconds StepLimit{0};
    std::function<bool(const std::string& line)> StartsStep;
    // In a process group of its own, killed as a whole when a limit ends it,
    // and when SIGINT, SIGTERM or SIGHUP end this process (TProcessGroupGuard).
    bool OwnGroup = false;
    // The largest file the program may write, in bytes; 0 for no limit.
    // posix_spawn sets no resource limit, so the program is started through
    // this program's own wrapper (IsLimitedTool), which sets RLIMIT_FSIZE
    // and then becomes it; one that writes beyond it ends by SIGXFSZ.
    std::uint64_t LargestFile = 0;
};

struct TProcessEnd {
    // The errno of a start that failed (ENOENT: no such program); nothing
    // ran and nothing else here means anything.
    int StartError = 0;
    bool TimedOut = false;
    // It was StepLimit, not TimeLimit, that ran out.
    bool StepTimedOut = false;
    // waitpid's status.
    int Status = 0;
    // What came through the pipe, line by line, the last one also without
    // its newline; beyond a megabyte the rest is read and left out.
    std::vector<std::string> Lines;
};

TProcessEnd RunProcess(const TProcessStart& start);

// How to start this program again: the executable, and the program file
// after it when the dynamic loader started the program.
std::vector<std::string> ThisProgram();

// The wrapper's internal mode, started by RunProcess only:
//     PROGRAM --internal-limited-tool PARENT_PID LARGEST_FILE TOOL_PATH ARGUMENTS...
// It sets the limit, ends with its parent, and executes the tool in its
// place; status 127 with a message on standard error when it cannot.
bool IsLimitedTool(int argc, char** argv);
int RunLimitedTool(int argc, char** argv);

// "SIGSEGV (Segmentation fault)".
std::string SignalText(int signal);

}  // namespace outside
