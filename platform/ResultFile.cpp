#include "platform/ResultFile.h"

#include "platform/FileTarget.h"
#include "platform/FileUpdate.h"
#include "platform/ProgramFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace platform {

namespace {

const char* const StandardOutputName = "-";

// Where the name leads, as the kernel follows it: the magic links of /proc
// (/dev/stdout is /proc/self/fd/1, whose target "pipe:[4711]" names no
// file) lead only this way.
bool IsStream(const std::string& fileName, struct stat& info)
{
    return ::stat(fileName.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode));
}

bool WriteAll(int fd, const std::string& text, int& code)
{
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            code = written < 0 ? errno : EIO;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string WriteError(const std::string& fileName, int code)
{
    return "Cannot write file \"" + fileName + "\". " + std::strerror(code);
}

}  // namespace

bool IsStandardOutput(const std::string& fileName)
{
    if (fileName == StandardOutputName)
        return true;
    // The very file standard output is, a regular one too ("--json
    // /dev/stdout > out.txt"): replaced by a new file, it would take the
    // table printed to standard output with the old one.
    struct stat named {};
    struct stat out {};
    if (::stat(fileName.c_str(), &named) != 0 || ::fstat(STDOUT_FILENO, &out) != 0 || S_ISDIR(named.st_mode))
        return false;
    return named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

bool CanWriteResultFile(const std::string& fileName, std::string& error)
{
    if (IsStandardOutput(fileName))
        return true;
    struct stat info {};
    if (IsStream(fileName, info)) {
        if (!MayWriteFile(fileName, info))
            error = std::strerror(errno);
        return error.empty();
    }
    // The name is followed as the write will follow it, under the same
    // rule for links in shared folders, so that what the write would refuse
    // is refused now, before the measurement.
    std::string target;
    if (!FollowLinks(fileName, target, error))
        return false;
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            error = std::strerror(EISDIR);
        else if (!S_ISREG(info.st_mode))
            error = "Not a regular file";
        else if (!MayWriteFile(target, info))
            error = std::strerror(errno);
        return error.empty();
    }
    if (errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
    // A new file, perhaps at the end of a dangling link: the folder it
    // would be made in must be there and let a file be made in it.
    if (!FolderTakesNewFiles(ExtractFilePath(target))) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteResultFile(const std::string& fileName, const std::string& text, std::string& error)
{
    int code = 0;
    if (IsStandardOutput(fileName)) {
        // After whatever the program printed there through stdio.
        std::fflush(stdout);
        if (!WriteAll(STDOUT_FILENO, text, code)) {
            error = "Cannot write standard output. " + std::string(std::strerror(code));
            return false;
        }
        return true;
    }
    struct stat info {};
    if (IsStream(fileName, info)) {
        // No O_CREAT: the name leads to the stream, and a stream that went
        // away meanwhile is an error, not a file to make in its place.
        const int fd = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = WriteError(fileName, errno);
            return false;
        }
        const bool written = WriteAll(fd, text, code);
        if (::close(fd) != 0 && written && errno != EINTR)
            code = errno;
        if (!written || code != 0) {
            error = WriteError(fileName, code);
            return false;
        }
        return true;
    }
    try {
        TFileUpdate update(fileName);
        update.Replace(text);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace platform
