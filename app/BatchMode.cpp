/*
 * Decides from the arguments what an unattended run will do, and clears or checks its logs. The
 * switches are looked up one letter at a time, so their order and repetition do not matter. The
 * log check changes nothing on disk: it follows the links, then judges either the file that is
 * there or the folder that would take a new one.
 */
#include "BatchMode.h"

#include "platform/FileTarget.h"
#include "platform/ProgramFile.h"
#include "platform/TextFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FindCmdLineSwitch(const TArguments& arguments, char letter)
{
    // The cast matters because toupper is undefined for a negative char other than EOF.
    const int wanted = std::toupper(static_cast<unsigned char>(letter));
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The size must be exactly two, so "/b" matches 'B' while "-cb" matches neither letter.
        if (argument.size() == 2 && (argument[0] == '-' || argument[0] == '/') &&
            std::toupper(static_cast<unsigned char>(argument[1])) == wanted) {
            return true;
        }
    }
    return false;
}

TBatchSwitches ReadBatchSwitches(const TArguments& arguments)
{
    TBatchSwitches switches;
    switches.Clear = FindCmdLineSwitch(arguments, 'C');
    switches.Benchmark = FindCmdLineSwitch(arguments, 'B');
    switches.Validate = FindCmdLineSwitch(arguments, 'V');
    return switches;
}

void DeleteLogFiles(const std::string& validationFileName, const std::string& benchmarkFileName)
{
    // unlink removes a name: where the log is a symbolic link, the link goes and the file it leads
    // to stays.
    if (platform::FileExists(validationFileName))
        ::unlink(validationFileName.c_str());
    if (platform::FileExists(benchmarkFileName))
        ::unlink(benchmarkFileName.c_str());
}

namespace {

// The folder as the user can find it: absolute, its links resolved.
std::string FolderName(const std::string& target)
{
    const std::string folder = platform::ExtractFilePath(target);
    char resolved[PATH_MAX];
    // realpath fails for a folder that does not exist; the name is then only made absolute.
    if (::realpath(folder.empty() ? "." : folder.c_str(), resolved))
        return resolved;
    return platform::AbsoluteProgramPath(folder.empty() ? std::string(".") : folder);
}

}  // namespace

bool CanWriteLogFile(const std::string& fileName, std::string& message)
{
    std::string target;
    // This decides the result: a branch that refuses fills it, and empty at the end means
    // writable.
    std::string reason;
    const char* what = "Cannot create file";
    struct stat info {};
    if (!platform::FollowLinks(fileName, target, reason)) {
        what = "Cannot open file";
        // The message still needs a path to take the folder from, so the name as given stands in.
        target = fileName;
    } else if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            reason = std::strerror(EISDIR);
        else if (!S_ISREG(info.st_mode))
            reason = "Not a regular file";
        else if (!platform::MayWriteFile(target, info))
            reason = std::strerror(errno);
        // The entry is appended to what the log holds: it is read first.
        else if (::faccessat(AT_FDCWD, target.c_str(), R_OK, AT_EACCESS) != 0) {
            // AT_EACCESS asks for the effective user, as opening the file would; plain access()
            // asks for the real one.
            what = "Cannot open file";
            reason = std::strerror(errno);
        }
    } else if (errno != ENOENT) {
        // Only ENOENT leads on to the folder; another error, such as a folder that may not be
        // searched, says nothing about whether the file exists.
        what = "Cannot open file";
        reason = std::strerror(errno);
    } else if (!platform::FolderTakesNewFiles(platform::ExtractFilePath(target))) {
        reason = std::strerror(errno);
    }
    if (reason.empty())
        return true;
    // The write's own words first, so that a script that looks for them
    // finds them whichever of the two failed.
    message = std::string(what) + " \"" + fileName + "\". " + reason + ". The log's folder: \"" + FolderName(target) +
              "\". Nothing was measured.";
    return false;
}
