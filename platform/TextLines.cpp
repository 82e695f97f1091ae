#include "TextLines.h"

#include <algorithm>

namespace platform {

namespace {

// The first byte at which bytes stop being lines each ended by CR LF: a lone
// CR or LF; bytes.size() when there is none.
std::size_t FirstLoneLineEnd(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            else
                return i;
        } else if (c == '\n') {
            return i;
        }
    }
    return bytes.size();
}

}  // namespace

void TTextLines::Clear() { std::string().swap(bytes_); }

std::size_t TTextLines::Assign(std::string&& bytes)
{
    bytes_ = std::move(bytes);
    const std::size_t kept = FirstLoneLineEnd(bytes_);
    if (kept < bytes_.size()) {
        // A file of another tool: every lone CR or LF becomes CR LF. Built
        // anew, with the room the caller reserved for what follows.
        std::string normal;
        normal.reserve(bytes_.capacity() + (bytes_.size() - kept) + 2);
        normal.append(bytes_, 0, kept);
        for (std::size_t i = kept; i < bytes_.size(); ++i) {
            const char c = bytes_[i];
            if (c == '\r' && i + 1 < bytes_.size() && bytes_[i + 1] == '\n') {
                normal += "\r\n";
                ++i;
            } else if (c == '\r' || c == '\n') {
                normal += "\r\n";
            } else {
                normal += c;
            }
        }
        bytes_ = std::move(normal);
    }
    // A last line without an end gets one.
    if (!bytes_.empty() && bytes_.back() != '\n')
        bytes_ += "\r\n";
    return kept;
}

void TTextLines::Append(std::string_view line)
{
    bytes_ += line;
    bytes_ += "\r\n";
}

std::size_t TTextLines::Count() const
{
    return static_cast<std::size_t>(std::count(bytes_.begin(), bytes_.end(), '\n'));
}

std::vector<std::string> TTextLines::Lines() const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes_.size()) {
        const std::size_t end = bytes_.find("\r\n", start);
        lines.push_back(bytes_.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace platform
