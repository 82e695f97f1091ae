#include "SaveFolder.h"

#include <unistd.h>

namespace platform {

std::string SaveFolder(const std::string& programFolder, const std::string& workingFolder)
{
    if (!programFolder.empty() && FolderTakesNewFiles(programFolder))
        return programFolder;
    return workingFolder;
}

bool FolderTakesNewFiles(const std::string& folder)
{
    // Creating a file in a folder takes the right to write it and to search it.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
