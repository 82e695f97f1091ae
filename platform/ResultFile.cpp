#include "platform/ResultFile.h"

#include "platform/FileTarget.h"
#include "platform/FileUpdate.h"
#include "platform/ProgramFile.h"
#include "platform/SaveFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace platform {

bool CanWriteResultFile(const std::string& fileName, std::string& error)
{
    // The name is followed as the write will follow it, under the same
    // rule for links in shared folders, so that what the write would refuse
    // is refused now, before the measurement.
    std::string target;
    if (!FollowLinks(fileName, target, error))
        return false;
    struct stat info {};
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
