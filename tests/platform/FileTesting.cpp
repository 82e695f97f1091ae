#include "FileTesting.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filetesting {

std::string ReadBytes(const fs::path& path)
{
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
    std::string pattern = (fs::path(testing::TempDir()) / "arccos-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return pattern;
}

void RemoveTestFolder(const fs::path& folder)
{
    std::error_code ignored;
    for (const fs::path& path : {folder, folder / "sub"})
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
}

std::ostream& operator<<(std::ostream& out, TChildEnd end)
{
    static const char* const names[] = {"returned", "raised EInOutError", "raised another error",
                                        "could not drop privileges", "was killed (a hang?)"};
    return out << names[static_cast<int>(end)];
}

bool IsRoot() { return ::geteuid() == 0; }

void GiveToNobody(const fs::path& path)
{
    if (IsRoot() && ::lchown(path.c_str(), NobodyUser, NobodyGroup) != 0)
        throw std::runtime_error("lchown failed");
}

pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TChildResult RunInChild(const std::function<void()>& body, bool unprivileged, unsigned seconds)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {TChildEnd::Killed, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::alarm(seconds);
        // A file without end must not take the machine's memory with it.
        const rlimit memory = {1ul << 30, 1ul << 30};
        ::setrlimit(RLIMIT_AS, &memory);
        if (unprivileged && ::geteuid() == 0) {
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
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return {TChildEnd::Killed, message};
    return {static_cast<TChildEnd>(WEXITSTATUS(status)), message};
}

}  // namespace filetesting
