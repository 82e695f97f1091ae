/*
 * Loads a regular file whole and cuts it into lines, and saves lines through TFileUpdate. Loading
 * accepts CR, LF or CR LF, while saving writes CR LF, so a round trip makes the endings uniform.
 */
#include "TextFile.h"

#include "Exceptions.h"
#include "FileUpdate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Links are followed, so a dangling one counts as absent, as does a path that stat cannot reach.
bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A line break ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b", and empty
// input gives no lines.
TStringList SplitLines(const std::string& bytes)
{
    TStringList lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            // A moved-from string has no specified content, so it is emptied before reuse.
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

TStringList LoadLines(const std::string& path)
{
    // Without waiting: a FIFO in the file's place would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        RaiseInOutError("Cannot open file", path, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno.
        const int code = errno;
        ::close(fd);
        RaiseInOutError("Cannot open file", path, code);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            RaiseInOutError("Cannot open file", path, EISDIR);
        // A device such as /dev/zero would never end.
        RaiseInOutError("Cannot open file", path, std::string("Not a regular file"));
    }
    std::string bytes;
    // The size is only a hint; reading goes on until read returns 0, so a file that grows
    // meanwhile is still taken in.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            RaiseInOutError("Cannot read file", path, code);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return SplitLines(bytes);
}

void SaveLines(const std::string& path, const TStringList& lines)
{
    // The last line gets its CR LF too, so an empty last line survives reloading.
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    TFileUpdate file(path);
    file.Replace(bytes);
}

}  // namespace platform
