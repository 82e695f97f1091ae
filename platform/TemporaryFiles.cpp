#include "TemporaryFiles.h"

#include "ProgramFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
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

// The temporaries being written, for the signal handler: a slot is Ready
// once its path is whole, and only then read by the handler.
enum : int { Free, Filling, Ready };
struct TGuardSlot {
    std::atomic<int> State{Free};
    char Path[PATH_MAX];
};
constexpr int GuardSlots = 8;
TGuardSlot GuardTable[GuardSlots];

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    // Only async-signal-safe calls from here on.
    for (TGuardSlot& slot : GuardTable)
        if (slot.State.load(std::memory_order_acquire) == Ready)
            ::unlink(slot.Path);
    // The process ends as the signal would have ended it: its parent sees
    // the same status. The signal is blocked while this runs; raised again
    // under the default action, it ends the process once unblocked.
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    ::raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void InstallEndingHandlers()
{
    for (const int signal : EndingSignals) {
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int other : EndingSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

TTemporaryFileGuard::TTemporaryFileGuard(const std::string& path)
{
    static std::once_flag installed;
    std::call_once(installed, InstallEndingHandlers);
    // Absolute, so that it names the same file wherever the process is then.
    std::string absolute = path;
    if (path.empty() || path.front() != '/') {
        char folder[PATH_MAX];
        if (::getcwd(folder, sizeof folder) != nullptr)
            absolute = std::string(folder) + "/" + path;
    }
    if (absolute.size() >= PATH_MAX)
        return;
    for (int i = 0; i < GuardSlots; ++i) {
        int free = Free;
        if (!GuardTable[i].State.compare_exchange_strong(free, Filling, std::memory_order_acquire))
            continue;
        std::memcpy(GuardTable[i].Path, absolute.c_str(), absolute.size() + 1);
        GuardTable[i].State.store(Ready, std::memory_order_release);
        slot_ = i;
        return;
    }
}

TTemporaryFileGuard::~TTemporaryFileGuard()
{
    if (slot_ >= 0)
        GuardTable[slot_].State.store(Free, std::memory_order_release);
}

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
