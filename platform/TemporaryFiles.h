#pragma once
// The temporary file in which a new content is written before it replaces
// a file: beside the file, hidden, and named after the file and the process
// writing it, ".ArcCos_1.7.1_Validation_….txt.tmp-4711", so that one left
// behind by a killed process is recognised and removed later. A name too
// long for the additions to fit the file system's limit of 255 bytes keeps
// its first 230 bytes or so and a fingerprint of the whole name:
// ".NAME-START~1a2b3c4d.tmp-4711".
#include <string>
#include <sys/types.h>

namespace platform {

std::string TemporaryFileName(const std::string& target, pid_t pid);

// Removes the temporary files of target whose process no longer runs, and
// any of this process's own. Call it only while holding the target's lock:
// a live writer's file is never touched, and this process writes one file
// at a time under that lock.
void RemoveLeftoverTemporaries(const std::string& target);

}  // namespace platform
