#include "FileTarget.h"

#include "Exceptions.h"
#include "ProgramFile.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {
// The kernel's own limit on links in one name.
constexpr int MaxLinks = 40;
}  // namespace

std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    std::string to(256, '\0');
    for (int links = 0;; ++links) {
        ssize_t n;
        while ((n = ::readlink(current.c_str(), to.data(), to.size())) >= 0 &&
               static_cast<std::size_t>(n) == to.size())
            to.resize(to.size() * 2);
        // Not a link, or nothing there: the name is the file's own. A folder
        // that cannot be searched is reported by the open that follows.
        if (n < 0)
            return current;
        if (links == MaxLinks)
            RaiseInOutError("Cannot open file", path, ELOOP);
        const std::string link(to.data(), static_cast<std::size_t>(n));
        current = link.front() == '/' ? link : ExtractFilePath(current) + link;
    }
}

}  // namespace platform
