/*
 * Builds the leading arguments for starting the program again: the resolved /proc/self/exe or the
 * link itself, then the program file when the loader is what runs.
 */
#include "outside/ThisProgram.h"

#include "platform/ProgramFile.h"

#include <climits>
#include <cstdlib>
#include <sys/auxv.h>
#include <unistd.h>

namespace outside {

namespace {

std::string ResolvedLink(const char* link)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link, buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

}  // namespace

std::vector<std::string> ThisProgram()
{
    std::string executable = ResolvedLink("/proc/self/exe");
    // The kernel adds this to the link's text once the file is unlinked; that text names no file
    // to start.
    const std::string deleted = " (deleted)";
    if (executable.empty() || (executable.size() > deleted.size() &&
                               executable.compare(executable.size() - deleted.size(), deleted.size(), deleted) == 0))
        executable = "/proc/self/exe";
    // AT_BASE is 0 when the kernel loaded no interpreter: a static program, whose two real paths
    // agree, or the loader started by name, whose paths differ.
    if (getauxval(AT_BASE) == 0) {
        const std::string program = platform::ProgramFilePath();
        if (!program.empty() && RealPath(program) != RealPath(executable))
            return {executable, program};
    }
    return {executable};
}

}  // namespace outside
