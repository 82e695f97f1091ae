#include "platform/ResultFile.h"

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
    struct stat info {};
    if (::stat(fileName.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            error = std::strerror(EISDIR);
        else if (!S_ISREG(info.st_mode))
            error = "Not a regular file";
        else if (::access(fileName.c_str(), W_OK) != 0)
            error = std::strerror(errno);
        return error.empty();
    }
    if (errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
    // A new file: its folder must be there and let a file be made in it.
    if (!FolderTakesNewFiles(ExtractFilePath(fileName))) {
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
