#include "ProgramFile.h"

#include <climits>
#include <sys/auxv.h>
#include <unistd.h>

namespace platform {

namespace {

// The target of /proc/self/exe, for a kernel that gave no AT_EXECFN. It
// names the loader when the loader was started, so it is only the fallback.
std::string ExecutableLink()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    // A program file replaced while it runs (a rebuild) still names itself
    // by its old path, marked as deleted.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

// AT_EXECFN is the name as the kernel was given it, relative to the folder
// the program started in; the loader, when it was the one started, points
// the entry at the program's name. Made absolute while the program loads,
// before anything can change the current folder.
std::string StartedPath()
{
    const auto name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (name == nullptr || *name == '\0')
        return ExecutableLink();
    return AbsoluteProgramPath(name);
}

}  // namespace

std::string ProgramFilePath()
{
    static const std::string path = StartedPath();
    return path;
}

namespace {

// Taken while the program loads, whoever asks first.
[[maybe_unused]] const std::string& PathAtLoad = ProgramFilePath();

}  // namespace

std::string AbsoluteProgramPath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) == nullptr)
        return path;
    std::string relative = path;
    while (relative.compare(0, 2, "./") == 0)
        relative.erase(0, relative.find_first_not_of('/', 2));
    std::string absolute = folder;
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + relative;
}

std::string ExtractFileName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform
