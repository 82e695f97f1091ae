#include "FileUpdate.h"

#include "Exceptions.h"
#include "FileTarget.h"
#include "ProgramFile.h"
#include "TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// Opening never waits: a FIFO would wait for its other end. It follows no
// link either: the links are followed, and checked, before.
constexpr int OpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;

// How often in a row a link may take the name between its being followed
// and its being opened, before the name counts as a loop.
constexpr int MaxRetries = 40;

// Writes bytes from the offset from on, at that offset of the file.
bool WriteAllAt(int fd, const std::string& bytes, std::size_t from)
{
    while (from < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + from, bytes.size() - from, static_cast<off_t>(from));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        from += static_cast<std::size_t>(n);
    }
    return true;
}

void Lock(int fd)
{
    // A file system without locks (some network ones) is written unlocked,
    // as it would be without this program's care.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string FolderOf(const std::string& target)
{
    const std::string folder = ExtractFilePath(target);
    return folder.empty() ? std::string(".") : folder;
}

void SyncFolder(const std::string& target)
{
    // The rename itself survives a crash only once the folder is on disk.
    const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

TFileUpdate::TFileUpdate(const std::string& path) : path_(path)
{
    // A name that was followed can lead elsewhere a moment later: another
    // writer put a new file in its place, or someone a link. So every wait
    // (for the file's lock, for the folder's) is followed by the name being
    // followed again from the start, and the file is kept only when the name
    // still leads to it; the open itself follows no link, so a link that
    // took the name after it was followed is followed in the next round,
    // under the same rule as every other.
    int linksAppeared = 0;
    for (;;) {
        target_ = FollowLinks(path_);
        fd_ = ::open(target_.c_str(), O_RDONLY | OpenFlags);
        readable_ = fd_ >= 0;
        if (fd_ < 0 && errno == EACCES) {
            // A file that may be written but not read: Save replaces it all the same.
            openError_ = EACCES;
            fd_ = ::open(target_.c_str(), O_WRONLY | OpenFlags);
            if (fd_ < 0 && errno != ELOOP)
                RaiseInOutError("Cannot open file", path_, openError_);
        }
        if (fd_ < 0) {
            if (errno == ELOOP && ++linksAppeared < MaxRetries)
                continue;
            if (errno != ENOENT)
                RaiseInOutError("Cannot open file", path_, errno);
            // No file yet: its creator holds the folder, so that two first
            // entries do not overwrite each other; a second one finds the
            // file once it holds the folder.
            LockFolder();
            if (StillLeadsTo(nullptr))
                return;
            ::close(folderFd_);
            folderFd_ = -1;
            continue;
        }
        if (::fstat(fd_, &st_) != 0) {
            const int code = errno;
            ::close(fd_);
            fd_ = -1;
            RaiseInOutError("Cannot open file", path_, code);
        }
        if (!S_ISREG(st_.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            if (S_ISDIR(st_.st_mode))
                RaiseInOutError("Cannot create file", path_, EISDIR);
            RaiseInOutError("Cannot create file", path_, std::string("Not a regular file"));
        }
        Lock(fd_);
        if (StillLeadsTo(&st_) && ::fstat(fd_, &st_) == 0)
            return;
        ::close(fd_);
        fd_ = -1;
    }
}

bool TFileUpdate::StillLeadsTo(const struct stat* file)
{
    std::string again, reason;
    if (!FollowLinks(path_, again, reason)) {
        // Nothing is held once this raises: the destructor of an object
        // whose constructor raised does not run.
        if (fd_ >= 0)
            ::close(fd_);
        if (folderFd_ >= 0)
            ::close(folderFd_);
        fd_ = folderFd_ = -1;
        RaiseInOutError("Cannot open file", path_, reason);
    }
    struct stat now;
    if (again != target_)
        return false;
    if (file == nullptr)
        return ::lstat(target_.c_str(), &now) != 0 && errno == ENOENT;
    return ::lstat(target_.c_str(), &now) == 0 && SameFile(now, *file);
}

TFileUpdate::~TFileUpdate()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

void TFileUpdate::LockFolder()
{
    // A folder that cannot be read cannot be locked; its file is created
    // unlocked.
    folderFd_ = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ >= 0)
        Lock(folderFd_);
}

std::string TFileUpdate::Read(std::size_t extra)
{
    std::string bytes;
    if (fd_ < 0)
        return bytes;
    if (!readable_)
        RaiseInOutError("Cannot open file", path_, openError_);
    const std::size_t expected = static_cast<std::size_t>(std::max<off_t>(st_.st_size, 0));
    bytes.reserve(expected + 1 + extra);
    // One byte more than expected, so that the end is seen without growing.
    bytes.resize(expected + 1);
    std::size_t length = 0;
    for (;;) {
        if (length == bytes.size())
            bytes.resize(bytes.size() + 65536);
        const ssize_t n = ::pread(fd_, bytes.data() + length, bytes.size() - length, static_cast<off_t>(length));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            RaiseInOutError("Cannot read file", path_, errno);
        }
        length += static_cast<std::size_t>(n);
    }
    bytes.resize(length);
    return bytes;
}

bool TFileUpdate::KeepOwnerAndMode(int fd) const
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != st_.st_uid || made.st_gid != st_.st_gid) && ::fchown(fd, st_.st_uid, st_.st_gid) != 0)
        return false;
    return ::fchmod(fd, st_.st_mode & 07777) == 0;
}

void TFileUpdate::Replace(const std::string& bytes, std::size_t unchanged)
{
    const bool exists = fd_ >= 0;
    // The folder may let another file take the name, but a file its owner
    // made read-only stays as it is, whoever writes.
    if (exists && !MayWriteFile(target_, st_))
        RaiseInOutError("Cannot create file", path_, errno);
    RemoveLeftoverTemporaries(target_);
    if (exists && st_.st_nlink > 1) {
        // Every other name of the file sees the new content.
        WriteInPlace(bytes, unchanged);
        return;
    }

    // The temporary file lies beside the target so that the rename stays
    // within one file system and is atomic. It starts private when it will
    // take the old file's mode, under the umask when it is a new file.
    const std::string temp = TemporaryFileName(target_, ::getpid());
    // Guarded before it exists, so that no moment of its life is unguarded.
    const TTemporaryFileGuard guard(temp);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0) {
        const int code = errno;
        if (exists && (code == EACCES || code == EPERM)) {
            // A folder the writer may not write, holding a file it may.
            WriteInPlace(bytes, unchanged);
            return;
        }
        RaiseInOutError("Cannot create file", path_, code);
    }
    if (exists && !KeepOwnerAndMode(fd)) {
        ::close(fd);
        ::unlink(temp.c_str());
        WriteInPlace(bytes, unchanged);
        return;
    }
    if (!WriteAllAt(fd, bytes, 0) || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        RaiseInOutError("Cannot write file", path_, code);
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        RaiseInOutError("Cannot write file", path_, code);
    }
    if (::rename(temp.c_str(), target_.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        RaiseInOutError("Cannot create file", path_, code);
    }
    SyncFolder(target_);
}

void TFileUpdate::WriteInPlace(const std::string& bytes, std::size_t unchanged)
{
    const int fd = ::open(target_.c_str(), O_WRONLY | OpenFlags);
    if (fd < 0)
        RaiseInOutError("Cannot create file", path_, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !SameFile(st, st_)) {
        ::close(fd);
        RaiseInOutError("Cannot create file", path_, std::string("The file was replaced while it was written"));
    }
    const std::size_t oldSize = static_cast<std::size_t>(st.st_size);
    unchanged = std::min({unchanged, oldSize, bytes.size()});

    // What the overwritten part held, to put back if the write fails; a
    // log only grows, so there it is nothing.
    std::string old;
    if (unchanged < oldSize && readable_)
        old = Read();

    // The room for the new content first: a full disk then fails before a
    // byte of the old content has changed.
    int code = 0;
    if (bytes.size() > oldSize && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        code = errno;
    if (code == 0 && (!WriteAllAt(fd, bytes, unchanged) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
                      ::fsync(fd) != 0))
        code = errno;
    if (code != 0) {
        if (!old.empty())
            WriteAllAt(fd, old, unchanged);
        ::ftruncate(fd, static_cast<off_t>(oldSize));
        ::fsync(fd);
        ::close(fd);
        RaiseInOutError("Cannot write file", path_, code);
    }
    if (::close(fd) != 0)
        RaiseInOutError("Cannot write file", path_, errno);
}

}  // namespace platform
