#pragma once
// The files a measurement writes its results to (JSON, CSV): checked before
// the measurement, so that a minute of measuring is not lost on a file that
// cannot be written, and written whole at its end, as the logs are. Nothing
// is opened or locked in between: another command may use the folder while
// the measurement runs.
#include <string>

namespace platform {

// Whether the file looks writable; why not in `error`: its links followed
// as the write follows them (a loop, another user's link in a sticky
// folder), what they lead to (a folder, a special file, a file no one may
// write, a folder that is missing or may not be written). Nothing is
// created or opened: a FIFO would wait for a reader, and a file made only
// to try would have to be removed again. The write at the end still reports
// what this cannot foresee.
bool CanWriteResultFile(const std::string& fileName, std::string& error);

// Replaces the file's content: a write that fails leaves the old content
// whole, and says why in `error`.
bool WriteResultFile(const std::string& fileName, const std::string& text, std::string& error);

}  // namespace platform
