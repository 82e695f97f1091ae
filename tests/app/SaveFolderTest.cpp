// Where Save opens, decided as an ordinary user would meet it: root may
// write anywhere, so each case runs as the user nobody when the tests run
// as root.
#include "FileTesting.h"
#include "SaveFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace filetesting;

struct TSaveFolderCase {
    const char* name;
    bool makeFolder;
    fs::perms mode;  // of the program's folder, when made
    bool ownFolder;  // Save opens there, not in the working folder
};

void PrintTo(const TSaveFolderCase& c, std::ostream* out) { *out << c.name; }

const fs::perms Everyone = fs::perms::all;
const fs::perms ReadAndSearch = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
const fs::perms ReadAndWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;

const TSaveFolderCase SaveFolderCases[] = {
    {"writableFolder", true, Everyone, true},
    {"readOnlyFolder", true, ReadAndSearch, false},
    // Writing a folder one may not search creates nothing in it.
    {"unsearchableFolder", true, ReadAndWrite, false},
    {"missingFolder", false, Everyone, false},
};

class SaveFolderTest : public testing::TestWithParam<TSaveFolderCase> {
protected:
    void SetUp() override { dir = MakeTestFolder(); }
    void TearDown() override { RemoveTestFolder(dir); }

    fs::path dir;
};

TEST_P(SaveFolderTest, OwnFolderWhenTheUserMayCreateAFileThere)
{
    const TSaveFolderCase& c = GetParam();
    // As the program's path gives it: with the closing slash.
    const std::string programFolder = (dir / "sub").string() + "/";
    const std::string workingFolder = (dir / "work").string();
    if (c.makeFolder) {
        fs::create_directory(dir / "sub");
        fs::permissions(dir / "sub", c.mode);
    }
    const std::string expected = c.ownFolder ? programFolder : workingFolder;

    const TChildResult result = RunInChild(
        [&] {
            const std::string chosen = SaveFolder(programFolder, workingFolder);
            if (chosen != expected)
                throw std::runtime_error("Save opens in " + chosen);
        },
        true);
    EXPECT_EQ(result.end, TChildEnd::Returned) << result.message;
}

INSTANTIATE_TEST_SUITE_P(Folders, SaveFolderTest, testing::ValuesIn(SaveFolderCases),
                         [](const testing::TestParamInfo<TSaveFolderCase>& info) { return info.param.name; });

TEST(SaveFolder, UnknownProgramFolderIsTheWorkingFolder) { EXPECT_EQ(SaveFolder("", "/work/"), "/work/"); }

}  // namespace
