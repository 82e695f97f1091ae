#pragma once
// A list of lines held as the bytes of its file: every line followed by
// CR LF. A log of hundreds of megabytes is loaded, extended and saved as
// this one string, without a second copy of it as separate lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TTextLines {
public:
    // Empties the list and gives its memory back.
    void Clear();

    // Takes over the bytes of a file as its lines, read the way LoadLines
    // reads them (CR, LF or CR LF ends; a last line without an end). Returns
    // how many leading bytes stay as they were: all of them for a file this
    // program wrote.
    std::size_t Assign(std::string&& bytes);

    // A line holds no CR or LF of its own.
    void Append(std::string_view line);

    std::size_t Count() const;
    std::vector<std::string> Lines() const;
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace platform
