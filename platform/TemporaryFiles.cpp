#include "TemporaryFiles.h"

#include "ProgramFile.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view Marker = ".tmp-";

std::string Prefix(const std::string& target) { return "." + ExtractFileName(target) + std::string(Marker); }

// The process id that ends a temporary's name; 0 when the rest is not one.
pid_t PidOf(std::string_view digits)
{
    if (digits.empty() || digits.size() > 9)
        return 0;
    pid_t pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool Running(pid_t pid)
{
    // EPERM: it runs, under another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::string TemporaryFileName(const std::string& target, pid_t pid)
{
    return ExtractFilePath(target) + Prefix(target) + std::to_string(pid);
}

void RemoveLeftoverTemporaries(const std::string& target)
{
    const std::string folder = ExtractFilePath(target);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    // A folder that cannot be read holds nothing this program could remove.
    if (dir == nullptr)
        return;
    const std::string prefix = Prefix(target);
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        const pid_t pid = PidOf(name.substr(prefix.size()));
        if (pid <= 0 || (pid != self && Running(pid)))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace platform
