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
#include <vector>

namespace platform {

std::string TemporaryFileName(const std::string& target, pid_t pid);

// Removes the temporary files of target whose process no longer runs, and
// any of this process's own. Call it only while holding the target's lock:
// a live writer's file is never touched, and this process writes one file
// at a time under that lock.
void RemoveLeftoverTemporaries(const std::string& target);

// Held while a temporary file is being written: should SIGINT, SIGTERM or
// SIGHUP end the process meanwhile (Ctrl+C during Validate All, a shutdown,
// a closed terminal), the file is removed, and the process then ends by the
// signal as it would have without this. The first guard installs the
// handler, for each of these signals that still has its default action: a
// signal the process ignores (nohup) stays ignored, and one that another
// part of the program handles stays its.
//
// The handler runs at any instruction, so it reads only a fixed table of
// names made beforehand; a name that does not fit the table (more than a
// few files at once, a path beyond PATH_MAX) is written unguarded.
class TTemporaryFileGuard {
public:
    explicit TTemporaryFileGuard(const std::string& path);
    ~TTemporaryFileGuard();
    TTemporaryFileGuard(const TTemporaryFileGuard&) = delete;
    TTemporaryFileGuard& operator=(const TTemporaryFileGuard&) = delete;

private:
    int slot_ = -1;
};

// The same for a folder of this process's own while it exists: should one
// of those signals end the process, each of the files named here is removed
// from it, then the folder, which is gone unless something else was put in
// it. The names are the files' own, without a folder; a folder or a name
// that does not fit the handler's table stays unguarded.
class TTemporaryFolderGuard {
public:
    TTemporaryFolderGuard(const std::string& folder, const std::vector<std::string>& names);
    ~TTemporaryFolderGuard();
    TTemporaryFolderGuard(const TTemporaryFolderGuard&) = delete;
    TTemporaryFolderGuard& operator=(const TTemporaryFolderGuard&) = delete;

private:
    int slot_ = -1;
};

// Held while a process group of this process's children runs (a tool
// started in a group of its own): should one of those signals end this
// process, the group is killed (SIGKILL) before anything else is removed,
// so that nothing goes on writing into what is being removed. Release it
// before the group's leader is waited for: until then its id cannot be
// given to another group.
class TProcessGroupGuard {
public:
    explicit TProcessGroupGuard(pid_t group);
    ~TProcessGroupGuard();
    TProcessGroupGuard(const TProcessGroupGuard&) = delete;
    TProcessGroupGuard& operator=(const TProcessGroupGuard&) = delete;

private:
    int slot_ = -1;
};

}  // namespace platform
