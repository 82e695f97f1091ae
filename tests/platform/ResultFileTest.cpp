// The check of a result file before a measurement: it must refuse what the
// write at the end would refuse, following the name's links as the write
// does, and pass what the write would do.
#include "FileTesting.h"

#include "platform/ResultFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

using namespace filetesting;

namespace {

const std::string Old = "old results\n";

struct TCheckCase {
    const char* description;
    std::function<void(const fs::path& dir)> make;  // makes "results.json" and what it leads to
    bool unprivileged;
    const char* reason;  // why the check refuses; nullptr when it passes
};

class ResultFileCheckTest : public testing::Test {
protected:
    void SetUp() override { dir = MakeTestFolder(); }
    void TearDown() override { RemoveTestFolder(dir); }

    fs::path dir;
};

void ReadOnlyFile(const fs::path& path)
{
    WriteBytes(path, Old);
    GiveToNobody(path);
    ::chmod(path.c_str(), 0444);
}

TEST_F(ResultFileCheckTest, RefusesWhatTheWriteWouldRefuse)
{
    const std::string eloop = std::strerror(ELOOP);
    const std::string enoent = std::strerror(ENOENT);
    const std::string eacces = std::strerror(EACCES);
    const TCheckCase cases[] = {
        {"a read-only file, nobody writes", [](const fs::path& d) { ReadOnlyFile(d / "results.json"); }, true,
         eacces.c_str()},
        {"a read-only file, root writes", [](const fs::path& d) { ReadOnlyFile(d / "results.json"); }, false,
         eacces.c_str()},
        {"a link to a read-only file",
         [](const fs::path& d) {
             ReadOnlyFile(d / "real.json");
             fs::create_symlink("real.json", d / "results.json");
         },
         true, eacces.c_str()},
        {"a dangling link into a missing folder",
         [](const fs::path& d) { fs::create_symlink("missing/results.json", d / "results.json"); }, true,
         enoent.c_str()},
        {"a chain of links ending in a missing folder",
         [](const fs::path& d) {
             fs::create_symlink("one.json", d / "results.json");
             fs::create_symlink("missing/two.json", d / "one.json");
         },
         true, enoent.c_str()},
        {"a loop of links",
         [](const fs::path& d) {
             fs::create_symlink("other.json", d / "results.json");
             fs::create_symlink("results.json", d / "other.json");
         },
         true, eloop.c_str()},
        {"a link to a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "folder");
             fs::create_symlink("folder", d / "results.json");
         },
         true, std::strerror(EISDIR)},
        {"a dangling link into a folder the writer may write",
         [](const fs::path& d) {
             fs::create_directory(d / "out");
             GiveToNobody(d / "out");
             fs::create_symlink("out/results.json", d / "results.json");
         },
         true, nullptr},
        {"a link to a file the writer may write",
         [](const fs::path& d) {
             WriteBytes(d / "real.json", Old);
             GiveToNobody(d / "real.json");
             fs::create_symlink("real.json", d / "results.json");
         },
         true, nullptr},
    };
    for (const TCheckCase& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        c.make(dir);
        const std::string name = (dir / "results.json").string();
        const TChildResult result = RunInChild(
            [&] {
                std::string error;
                if (!platform::CanWriteResultFile(name, error))
                    throw std::runtime_error(error);
            },
            c.unprivileged);
        if (result.end == TChildEnd::CannotDropPrivileges)
            GTEST_SKIP() << "cannot drop root privileges";
        if (c.reason == nullptr) {
            EXPECT_EQ(result.end, TChildEnd::Returned) << c.description << ": " << result.message;
        } else {
            EXPECT_EQ(result.end, TChildEnd::OtherError) << c.description;
            EXPECT_EQ(result.message, c.reason) << c.description;
        }
    }
}

}  // namespace
