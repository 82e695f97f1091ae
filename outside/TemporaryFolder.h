#pragma once
// A folder of this process's own for the files of one task, readable by no
// one else (0700), removed with everything in it when the task ends, however
// it ends.
#include <string>

namespace outside {

class TTemporaryFolder {
public:
    // In $TMPDIR, or /tmp; throws platform::EInOutError when it cannot be made.
    explicit TTemporaryFolder(const std::string& prefix);
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
    ~TTemporaryFolder();

    const std::string& Path() const { return path_; }
    // The path of a file in it.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace outside
