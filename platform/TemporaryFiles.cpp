#include "TemporaryFiles.h"

#include "ProgramFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view Marker = ".tmp-";

// The longest name a file may have (NAME_MAX on Linux's file systems), and
// the most digits a process id takes.
constexpr std::size_t NameLimit = 255;
constexpr std::size_t PidDigits = 10;

// FNV-1a: a name's short fingerprint, the same in every process.
std::uint32_t Fingerprint(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

std::string Prefix(const std::string& target)
{
    std::string name = ExtractFileName(target);
    // A name too long to take the dot, the marker and the process id keeps
    // its start and ends in a fingerprint of the whole name instead, so
    // that two long names that begin alike do not share their temporaries.
    const std::size_t room = NameLimit - 1 - Marker.size() - PidDigits;
    if (name.size() > room) {
        char fingerprint[16];
        std::snprintf(fingerprint, sizeof fingerprint, "~%08x", static_cast<unsigned>(Fingerprint(name)));
        std::size_t keep = room - std::strlen(fingerprint);
        // Not in the middle of a UTF-8 character.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name = name.substr(0, keep) + fingerprint;
    }
    return "." + name + std::string(Marker);
}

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
