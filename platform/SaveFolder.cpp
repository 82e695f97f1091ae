#include "SaveFolder.h"

#include <unistd.h>

namespace platform {

std::string SaveFolder(const std::string& programFolder, const std::string& workingFolder)
{
    // Creating a file in a folder takes the right to write it and to search it.
    if (!programFolder.empty() && ::access(programFolder.c_str(), W_OK | X_OK) == 0)
        return programFolder;
    return workingFolder;
}

}  // namespace platform
