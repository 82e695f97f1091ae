#pragma once
#include <string>

namespace platform {

// The file a name leads to: its symbolic links followed, link after link,
// relative ones from the folder of the link. The file itself need not exist
// (a dangling link leads to the file it would create). Raises EInOutError
// for a loop of links.
std::string FollowLinks(const std::string& path);

}  // namespace platform
