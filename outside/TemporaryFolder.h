#pragma once
// A folder of this process's own for the files of one task, readable by no
// one else (0700), removed with everything in it when the task ends, however
// it ends: the files it is told of beforehand are removed with it by the
// signal clean-up too (platform::TTemporaryFolderGuard) when SIGINT, SIGTERM
// or SIGHUP end the process.
#include "platform/TemporaryFiles.h"

#include <memory>
#include <string>
#include <vector>

namespace outside {

class TTemporaryFolder {
public:
    // In $TMPDIR, or /tmp; throws platform::EInOutError when it cannot be made.
    // knownFiles: the names of the files that can be made in it.
    explicit TTemporaryFolder(const std::string& prefix, const std::vector<std::string>& knownFiles = {});
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
    ~TTemporaryFolder();

    const std::string& Path() const { return path_; }
    // The path of a file in it.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    // Released after the folder is gone, by the member's own destruction.
    std::unique_ptr<platform::TTemporaryFolderGuard> guard_;
};

}  // namespace outside
