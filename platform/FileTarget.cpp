#include "FileTarget.h"

#include "Exceptions.h"
#include "ProgramFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The kernel's own limit on links in one name.
constexpr int MaxLinks = 40;

const char* const ForeignLink = "Permission denied (a link of another user in a sticky folder)";

std::string ErrorText(int code)
{
    char buffer[256];
    return strerror_r(code, buffer, sizeof buffer);
}

// The rule of fs.protected_symlinks for the link `name`, whose own status
// is `link`: outside a sticky folder that others may write any link is
// followed; inside one, the writer's own links and the folder owner's.
bool MayFollow(const std::string& name, const struct stat& link)
{
    if (link.st_uid == ::geteuid())
        return true;
    const std::string folder = ExtractFilePath(name);
    struct stat st;
    // A folder whose status cannot be read gives no reason to refuse; the
    // open that follows meets whatever keeps it from being read.
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
        return true;
    const bool shared = (st.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link.st_uid == st.st_uid;
}

}  // namespace

bool FollowLinks(const std::string& path, std::string& target, std::string& reason)
{
    std::string current = path;
    std::string to(256, '\0');
    for (int links = 0;; ++links) {
        // The link's owner and its text are read from one open of it, so
        // that they belong to the same link even when the name changes.
        const int fd = ::open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        // Nothing there, or not a link: the name is the file's own. A folder
        // that cannot be searched is reported by the open that follows.
        if (fd < 0 || ::fstatat(fd, "", &st, AT_EMPTY_PATH) != 0 || !S_ISLNK(st.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            target = current;
            return true;
        }
        if (links == MaxLinks || !MayFollow(current, st)) {
            ::close(fd);
            reason = links == MaxLinks ? ErrorText(ELOOP) : ForeignLink;
            return false;
        }
        ssize_t n;
        while ((n = ::readlinkat(fd, "", to.data(), to.size())) >= 0 && static_cast<std::size_t>(n) == to.size())
            to.resize(to.size() * 2);
        const int code = errno;
        ::close(fd);
        if (n <= 0) {
            reason = ErrorText(n < 0 ? code : ENOENT);
            return false;
        }
        const std::string link(to.data(), static_cast<std::size_t>(n));
        current = link.front() == '/' ? link : ExtractFilePath(current) + link;
    }
}

std::string FollowLinks(const std::string& path)
{
    std::string target, reason;
    if (!FollowLinks(path, target, reason))
        RaiseInOutError("Cannot open file", path, reason);
    return target;
}

bool MayWriteFile(const std::string& path, const struct stat& st)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    // Root passes the check above for any file; the mode still says what
    // the file's owner meant it to be.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool FolderTakesNewFiles(const std::string& folder)
{
    // Creating a file in a folder takes the right to write it and to search it.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
