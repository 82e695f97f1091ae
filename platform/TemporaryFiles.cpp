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

// The folders, each with the names of the files it may hold, one after
// another, each ending in a NUL, the list in an empty name.
struct TFolderSlot {
    std::atomic<int> State{Free};
    char Folder[PATH_MAX];
    char Names[1024];
};
constexpr int FolderSlots = 4;
TFolderSlot FolderTable[FolderSlots];

// The process groups, 0 for a free slot.
constexpr int GroupSlots = 16;
std::atomic<pid_t> GroupTable[GroupSlots];

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The path of each file is put together on the stack, byte by byte: the
// registration made sure that each fits.
void RemoveFolder(const TFolderSlot& slot)
{
    char path[PATH_MAX + NAME_MAX + 2];
    std::size_t folder = 0;
    while (slot.Folder[folder] != '\0') {
        path[folder] = slot.Folder[folder];
        ++folder;
    }
    path[folder++] = '/';
    for (const char* name = slot.Names; *name != '\0';) {
        std::size_t n = 0;
        while (name[n] != '\0') {
            path[folder + n] = name[n];
            ++n;
        }
        path[folder + n] = '\0';
        ::unlink(path);
        name += n + 1;
    }
    ::rmdir(slot.Folder);
}

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    // Only async-signal-safe calls from here on, and no allocation.
    for (std::atomic<pid_t>& group : GroupTable) {
        const pid_t id = group.load(std::memory_order_acquire);
        if (id > 0)
            ::kill(-id, SIGKILL);
    }
    for (TFolderSlot& slot : FolderTable)
        if (slot.State.load(std::memory_order_acquire) == Ready)
            RemoveFolder(slot);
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

void EnsureEndingHandlers()
{
    static std::once_flag installed;
    std::call_once(installed, InstallEndingHandlers);
}

// Absolute, so that it names the same file wherever the process is then.
std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) == nullptr)
        return path;
    return std::string(folder) + "/" + path;
}

}  // namespace

TTemporaryFileGuard::TTemporaryFileGuard(const std::string& path)
{
    EnsureEndingHandlers();
    const std::string absolute = AbsolutePath(path);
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

TTemporaryFolderGuard::TTemporaryFolderGuard(const std::string& folder, const std::vector<std::string>& names)
{
    EnsureEndingHandlers();
    const std::string absolute = AbsolutePath(folder);
    std::string list;
    for (const std::string& name : names) {
        if (name.empty() || name.size() > NAME_MAX || name.find('/') != std::string::npos)
            return;
        list += name;
        list += '\0';
    }
    if (absolute.size() >= PATH_MAX || list.size() + 1 > sizeof FolderTable[0].Names)
        return;
    for (int i = 0; i < FolderSlots; ++i) {
        int free = Free;
        if (!FolderTable[i].State.compare_exchange_strong(free, Filling, std::memory_order_acquire))
            continue;
        std::memcpy(FolderTable[i].Folder, absolute.c_str(), absolute.size() + 1);
        std::memcpy(FolderTable[i].Names, list.data(), list.size());
        FolderTable[i].Names[list.size()] = '\0';
        FolderTable[i].State.store(Ready, std::memory_order_release);
        slot_ = i;
        return;
    }
}

TTemporaryFolderGuard::~TTemporaryFolderGuard()
{
    if (slot_ >= 0)
        FolderTable[slot_].State.store(Free, std::memory_order_release);
}

TProcessGroupGuard::TProcessGroupGuard(pid_t group)
{
    EnsureEndingHandlers();
    if (group <= 0)
        return;
    for (int i = 0; i < GroupSlots; ++i) {
        pid_t free = 0;
        if (GroupTable[i].compare_exchange_strong(free, group, std::memory_order_acq_rel)) {
            slot_ = i;
            return;
        }
    }
}

TProcessGroupGuard::~TProcessGroupGuard()
{
    if (slot_ >= 0)
        GroupTable[slot_].store(0, std::memory_order_release);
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
