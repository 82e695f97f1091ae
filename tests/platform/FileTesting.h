#pragma once
// Real files for the file tests: a fresh folder per test, and a child
// process that runs a piece of the program as an unprivileged user (root
// ignores file permissions) and within a time limit (a write that would wait
// for ever must fail the test, not hang it).
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/types.h>

namespace filetesting {

namespace fs = std::filesystem;

inline constexpr uid_t NobodyUser = 65534;
inline constexpr gid_t NobodyGroup = 65534;

std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::string& bytes);

// A new folder under the test's temporary folder, open to everyone to read.
fs::path MakeTestFolder();
// Gives the folder back to its owner and removes it with all it holds.
void RemoveTestFolder(const fs::path& folder);

enum class TChildEnd { Returned, InOutError, OtherError, CannotDropPrivileges, Killed };

std::ostream& operator<<(std::ostream& out, TChildEnd end);

struct TChildResult {
    TChildEnd end;
    std::string message;  // what() of the error the body raised
};

// Runs body in a forked child, as the user nobody when unprivileged is set
// and the test runs as root (otherwise as the test's own user), ended by
// SIGALRM after seconds and kept below a gigabyte of address space (but
// under AddressSanitizer, whose shadow memory alone is far more).
TChildResult RunInChild(const std::function<void()>& body, bool unprivileged, unsigned seconds = 20);

// The same child, started and waited for apart, for a test that acts while
// the child runs (holds a lock the child waits for, changes the folder).
class TChild {
public:
    TChild(const std::function<void()>& body, bool unprivileged, unsigned seconds = 20);
    ~TChild();  // waits for the child, if Wait was not called
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid() const { return pid_; }
    // Whether the child still runs; it is not waited for.
    bool Running() const;
    TChildResult Wait();
    // The wait status of the child, for a test of how it ended.
    int WaitStatus();

private:
    pid_t pid_ = -1;
    int pipe_ = -1;
    bool waited_ = false;
    std::string message_;
};

// Whether process pid waits for an flock on the file or folder of inode, as
// the kernel's table of locks shows it.
bool WaitsForFlock(pid_t pid, ino_t inode);

// Waits, for at most a minute, until process pid waits for the flock on
// inode; false when the child ended first or the minute passed.
bool AwaitFlockWait(const TChild& child, ino_t inode);

// Makes a file or folder the user nobody's when the test runs as root; the
// tests that need another owner check IsRoot() first.
bool IsRoot();
void GiveToNobody(const fs::path& path);

// The process id of a process that has ended.
pid_t EndedProcess();

}  // namespace filetesting
