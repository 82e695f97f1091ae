#pragma once
#include <string>
#include <sys/stat.h>

namespace platform {

// The file a name leads to: its symbolic links followed, link after link,
// relative ones from the folder of the link. The file itself need not exist
// (a dangling link leads to the file it would create).
//
// The program reads the links itself, so the kernel's rule for links in
// shared folders (fs.protected_symlinks) never sees them; it is applied
// here instead: in a sticky folder that others may write (as /tmp), a link
// is followed only when it is the writer's own (effective user) or the
// folder owner's. Another user's link there is refused, since it can point
// anywhere the writer may write, and the writer would write there.
//
// False, with the reason in `reason`, for a loop of links or a link that
// may not be followed.
bool FollowLinks(const std::string& path, std::string& target, std::string& reason);

// The same; raises EInOutError ("Cannot open file") where that is false.
std::string FollowLinks(const std::string& path);

// Whether the writer may change the file that st describes (path names it):
// the permissions as the system grants them and, for every user, root
// included, the mode: a file that no one may write (no write bit at all)
// stays as it is. When not, errno says why.
bool MayWriteFile(const std::string& path, const struct stat& st);

// Whether the user may create a file in the folder ("" is the working
// folder); when not, errno says why.
bool FolderTakesNewFiles(const std::string& folder);

}  // namespace platform
