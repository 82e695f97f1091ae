/*
 * Gives file tests their folders, and child processes whose ending can be examined. TChild forks,
 * runs a body in the child, and sends the outcome back as an exit status with the error's text
 * through a pipe; the parent drains the pipe and then reaps the child. For tests of locking,
 * /proc/locks is polled until a child is seen waiting for a given file.
 */
#include "FileTesting.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filetesting {

std::string ReadBytes(const fs::path& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

fs::path MakeTestFolder()
{
    // mkdtemp replaces the six X's in place, so afterwards pattern holds the real path.
    std::string pattern = (fs::path(testing::TempDir()) / "arccos-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // mkdtemp makes the folder for its owner alone (0700); 0755 lets a child that has become
    // nobody enter and list it.
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return pattern;
}

void RemoveTestFolder(const fs::path& folder)
{
    std::error_code ignored;
    // A test may have taken permissions away, and without them the contents could not be removed.
    // The folder comes first because "sub" cannot be reached through a closed parent; a missing
    // "sub" is ignored.
    for (const fs::path& path : {folder, folder / "sub"})
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
}

std::ostream& operator<<(std::ostream& out, TChildEnd end)
{
    // Indexed by the enumerator's value, so the order must follow TChildEnd.
    static const char* const names[] = {"returned", "raised EInOutError", "raised another error",
                                        "could not drop privileges", "was killed (a hang?)"};
    return out << names[static_cast<int>(end)];
}

bool IsRoot() { return ::geteuid() == 0; }

void GiveToNobody(const fs::path& path)
{
    // Does nothing for an ordinary user, who may not give files away. lchown changes a symbolic
    // link itself, not its target.
    if (IsRoot() && ::lchown(path.c_str(), NobodyUser, NobodyGroup) != 0)
        throw std::runtime_error("lchown failed");
}

// The child has been reaped before its number is returned, so the number names no process until
// the system uses it again.
pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TChild::TChild(const std::function<void()>& body, bool unprivileged, unsigned seconds)
{
    int pipeFds[2];
    // Close-on-exec keeps the write end out of programs the body may start; one that held it open
    // would delay the end of file the parent reads for.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    // The alarm set in this branch ends a hanging child by SIGALRM, which Wait reports as Killed.
    // The branch leaves by _exit, so the child never runs on into the parent's test code or
    // flushes copies of its buffers.
    if (pid_ == 0) {
        ::close(pipeFds[0]);
        ::alarm(seconds);
        // A file without end must not take the machine's memory with it.
        // AddressSanitizer has reserved terabytes of address space for its
        // shadow memory before main: under it the limit would fail every
        // allocation, and the sanitizer reports such a runaway itself.
#if !defined(__SANITIZE_ADDRESS__)
        const rlimit memory = {1ul << 30, 1ul << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        if (unprivileged && ::geteuid() == 0) {
            // The user is changed last: once it is nobody, the process no longer has the right to
            // change its groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyGroup) != 0 || ::setuid(NobodyUser) != 0)
                ::_exit(static_cast<int>(TChildEnd::CannotDropPrivileges));
        }
        TChildEnd end = TChildEnd::Returned;
        std::string message;
        try {
            body();
        } catch (const platform::EInOutError& error) {
            end = TChildEnd::InOutError;
            message = error.what();
        } catch (const std::exception& error) {
            end = TChildEnd::OtherError;
            message = error.what();
        }
        if (::write(pipeFds[1], message.data(), message.size()) < 0)
            ::_exit(static_cast<int>(TChildEnd::OtherError));
        ::_exit(static_cast<int>(end));
    }
    ::close(pipeFds[1]);
    pipe_ = pipeFds[0];
}

TChild::~TChild()
{
    // Without this a child nobody waited for would remain a zombie. It blocks until the child has
    // ended.
    if (!waited_)
        WaitStatus();
}

bool TChild::Running() const
{
    // WNOWAIT leaves the ended child to be reaped by WaitStatus, and WNOHANG returns at once. A
    // si_pid still 0 means it has not ended.
    siginfo_t info{};
    return pid_ > 0 && !waited_ && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

int TChild::WaitStatus()
{
    waited_ = true;
    // Read to its end first: a child whose message found no reader would
    // end by SIGPIPE.
    char buffer[512];
    ssize_t n;
    while (pipe_ >= 0 && (n = ::read(pipe_, buffer, sizeof buffer)) > 0)
        message_.append(buffer, static_cast<std::size_t>(n));
    if (pipe_ >= 0) {
        ::close(pipe_);
        pipe_ = -1;
    }
    int status = 0;
    // When fork failed, pid_ is -1, and waitpid(-1) would reap some other child.
    if (pid_ < 0)
        return -1;
    while (::waitpid(pid_, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

TChildResult TChild::Wait()
{
    // Call this once: the child is reaped here, and a second waitpid would fail and give Killed.
    const int status = WaitStatus();
    if (status < 0 || !WIFEXITED(status))
        return {TChildEnd::Killed, message_};
    return {static_cast<TChildEnd>(WEXITSTATUS(status)), message_};
}

TChildResult RunInChild(const std::function<void()>& body, bool unprivileged, unsigned seconds)
{
    try {
        TChild child(body, unprivileged, seconds);
        return child.Wait();
    } catch (const std::exception& e) {
        // A pipe that could not be made also comes back as Killed, with the reason as its message.
        return {TChildEnd::Killed, e.what()};
    }
}

bool WaitsForFlock(pid_t pid, ino_t inode)
{
    // "1: -> FLOCK  ADVISORY  WRITE pid major:minor:inode 0 EOF": the arrow
    // marks a lock that is waited for.
    std::ifstream locks("/proc/locks");
    // The leading colon keeps inode 23 from matching a field that ends in 123. The device numbers
    // are not compared.
    const std::string file = ":" + std::to_string(inode);
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, arrow, kind, advisory, type, owner, where;
        // A line for a lock already held has no arrow, so its fields move one place left and
        // "FLOCK" lands in arrow; the test below then rejects it.
        if (!(fields >> number >> arrow >> kind >> advisory >> type >> owner >> where))
            continue;
        if (arrow == "->" && kind == "FLOCK" && owner == std::to_string(pid) && where.size() > file.size() &&
            where.compare(where.size() - file.size(), file.size(), file) == 0)
            return true;
    }
    return false;
}

bool AwaitFlockWait(const TChild& child, ino_t inode)
{
    // The minute only keeps a broken test from hanging; a working child
    // waits within milliseconds.
    for (int i = 0; i < 6000; ++i) {
        // 6000 rounds of 10 ms make the minute. The lock is looked for first, and a child that has
        // ended stops the loop early, as it can no longer wait.
        if (WaitsForFlock(child.Pid(), inode))
            return true;
        if (!child.Running())
            return false;
        ::usleep(10000);
    }
    return false;
}

}  // namespace filetesting
