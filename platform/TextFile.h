#pragma once
// Text files as lists of byte lines. Loading accepts CR, LF or CR LF line
// ends; saving writes CR LF after every line and replaces the content of the
// file the name leads to as TFileUpdate does, so a failed save leaves the
// old file as it was. Bytes pass through unchanged.
#include <string>
#include <vector>

namespace platform {

using TStringList = std::vector<std::string>;

bool FileExists(const std::string& path);

// Raises EInOutError when the file cannot be opened or read, or is not a
// regular file.
TStringList LoadLines(const std::string& path);

// Raises EInOutError when the file cannot be created or written.
void SaveLines(const std::string& path, const TStringList& lines);

// Splits bytes into lines the way LoadLines does.
TStringList SplitLines(const std::string& bytes);

}  // namespace platform
