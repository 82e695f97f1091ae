/*
 * Makes a uniquely named folder, registers its path with the signal clean-up guard, and removes
 * the whole tree in the destructor.
 */
#include "outside/TemporaryFolder.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace outside {

TTemporaryFolder::TTemporaryFolder(const std::string& prefix, const std::vector<std::string>& knownFiles)
{
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = (folder && *folder ? std::string(folder) : std::string("/tmp")) + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable,
    // null-terminated copy; pattern stays as it was for the error message.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes it 0700 whatever the umask.
    if (::mkdtemp(name.data()) == nullptr)
        platform::RaiseInOutError("Cannot create the temporary folder", pattern, errno);
    path_ = name.data();
    guard_ = std::make_unique<platform::TTemporaryFolderGuard>(path_, knownFiles);
}

TTemporaryFolder::~TTemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace outside
