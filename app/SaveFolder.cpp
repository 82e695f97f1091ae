/*
 * Chooses where saving starts, passing over an empty program folder without asking the platform.
 */
#include "SaveFolder.h"

#include "platform/FileTarget.h"

std::string SaveFolder(const std::string& programFolder, const std::string& workingFolder)
{
    if (!programFolder.empty() && platform::FolderTakesNewFiles(programFolder))
        return programFolder;
    return workingFolder;
}
