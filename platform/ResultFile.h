#pragma once
// The files a measurement writes its results to (JSON, CSV): checked before
// the measurement, so that a minute of measuring is not lost on a file that
// cannot be written, and written whole at its end, as the logs are. Nothing
// is opened or locked in between: another command may use the folder while
// the measurement runs.
//
// A stream is no file to replace: "-" is standard output, and a name that
// leads to a FIFO or a character device (a pipe's /dev/stdout, /dev/null, a
// terminal) is opened and written as it is, without a temporary file and
// without a lock, as a shell's redirection would write it.
#include <string>

namespace platform {

// Whether the name means the program's standard output: "-", or a name that
// leads to the very pipe, terminal, socket or file that standard output is
// (/dev/stdout, /proc/self/fd/1, the file it was redirected to), which is
// then written where standard output stands. What else goes to standard
// output has to go elsewhere then, or the two mix.
bool IsStandardOutput(const std::string& fileName);

// Whether the file looks writable; why not in `error`: its links followed
// as the write follows them (a loop, another user's link in a sticky
// folder), what they lead to (a folder, a special file other than a FIFO or
// a character device, a file no one may write, a folder that is missing or
// may not be written). Nothing is created or opened: a FIFO would wait for
// a reader, and a file made only to try would have to be removed again. The
// write at the end still reports what this cannot foresee.
bool CanWriteResultFile(const std::string& fileName, std::string& error);

// Replaces the file's content: a write that fails leaves the old content
// whole, and says why in `error`. A stream gets the text written to it.
bool WriteResultFile(const std::string& fileName, const std::string& text, std::string& error);

}  // namespace platform
