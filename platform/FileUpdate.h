#pragma once
// Replacing what a file holds, as the user means it when naming the file:
// - the name's symbolic links lead to the file that is replaced; the links
//   stay links; in a sticky folder that others may write, only the writer's
//   own links and the folder owner's are followed (see FollowLinks);
// - the new content goes to a temporary file beside the target, which then
//   takes the target's place (the old content stays whole until then), with
//   the target's owner and mode;
// - where that cannot keep the file what it is, the target is written in
//   place: a folder the writer may not write, a file of several hard links,
//   an owner the writer cannot give the new file;
// - an advisory lock (flock) on the file, taken when the update starts and
//   held to its end, keeps two writers of the program from losing each
//   other's content: the second reads what the first wrote. A file that does
//   not exist yet is created under a lock on its folder. After a wait the
//   name is followed again, so the update is that of the file the name
//   leads to once the lock is held;
// - anything but a regular file (a folder, a FIFO, a device) is refused,
//   opened without waiting for a writer or reader;
// - a file the writer may not write is refused, although the folder would
//   let its name be given to another file; so is a file no one may write
//   (mode 0444), for root too.
// Failures raise EInOutError and leave the old content as it was.
#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace platform {

class TFileUpdate {
public:
    // Follows the links and takes the lock; raises for a name that leads to
    // something that is not a regular file, or that cannot be opened.
    explicit TFileUpdate(const std::string& path);
    ~TFileUpdate();
    TFileUpdate(const TFileUpdate&) = delete;
    TFileUpdate& operator=(const TFileUpdate&) = delete;

    bool Exists() const { return fd_ >= 0; }

    // The file's content ("" when it does not exist), in a string with room
    // for extra more bytes.
    std::string Read(std::size_t extra = 0);

    // Replaces the content with bytes. The first unchanged bytes are known
    // to be what the file holds already; written in place, they are left as
    // they are.
    void Replace(const std::string& bytes, std::size_t unchanged = 0);

private:
    void LockFolder();
    // After a wait: whether the name still leads to target_, and target_ is
    // still file (nullptr: still nothing). Raises, holding nothing, when the
    // name can no longer be followed.
    bool StillLeadsTo(const struct stat* file);
    bool KeepOwnerAndMode(int fd) const;
    void WriteInPlace(const std::string& bytes, std::size_t unchanged);

    std::string path_;    // as named, for the messages
    std::string target_;  // the file the links lead to
    int fd_ = -1;         // the target, locked; -1 while it does not exist
    bool readable_ = false;
    int openError_ = 0;  // why the target could not be opened for reading
    int folderFd_ = -1;  // the folder, locked while the target is created
    struct stat st_ = {};
};

}  // namespace platform
