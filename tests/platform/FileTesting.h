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
// SIGALRM after seconds and kept below a few hundred megabytes.
TChildResult RunInChild(const std::function<void()>& body, bool unprivileged, unsigned seconds = 20);

// Makes a file or folder the user nobody's when the test runs as root; the
// tests that need another owner check IsRoot() first.
bool IsRoot();
void GiveToNobody(const fs::path& path);

// The process id of a process that has ended.
pid_t EndedProcess();

}  // namespace filetesting
