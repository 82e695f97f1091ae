// The links a writer follows: the rule for links in shared folders (as
// /tmp), which the kernel cannot apply to links the program reads itself,
// and a name that leads elsewhere once the writer has waited for its lock.
// On real files, the writers as root and as the user nobody.
#include "FileTesting.h"

#include "platform/Exceptions.h"
#include "platform/FileUpdate.h"
#include "platform/ResultFile.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filetesting;

namespace {

const std::string Old = "old entry\r\n";
const platform::TStringList NewLines = {"new entry"};
const std::string New = "new entry\r\n";
const std::string Entry = "ArcCos_RTL_IA32_1\tSingle\t60\r\n";
const std::string Refused = "Permission denied (a link of another user in a sticky folder)";

// A user who is neither root nor nobody.
constexpr uid_t ThirdUser = 4242;

struct stat LinkStat(const fs::path& path)
{
    struct stat st = {};
    ::lstat(path.c_str(), &st);
    return st;
}

// Every entry below folder, as "path -> link text" or "path", to see that
// nothing was added, removed or replaced.
std::vector<std::string> Tree(const fs::path& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string text = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink())
            text += " -> " + fs::read_symlink(entry.path()).string();
        entries.push_back(text + " " + std::to_string(LinkStat(entry.path()).st_ino));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The ways the program writes a file a name leads to, and the check of a
// result file before its measurement, which must refuse what the write
// would.
struct TWrite {
    const char* name;
    std::function<void(const std::string& path)> run;
    std::string written;  // what the target then holds
    bool check = false;   // raises the check's reason alone, as runtime_error
};

const TWrite Writes[] = {
    {"save", [](const std::string& path) { platform::SaveLines(path, NewLines); }, New},
    {"log entry",
     [](const std::string& path) {
         platform::TFileUpdate log(path);
         const std::string bytes = log.Read();
         log.Replace(bytes + Entry, bytes.size());
     },
     Old + Entry},
    {"result file",
     [](const std::string& path) {
         std::string error;
         if (!platform::WriteResultFile(path, New, error))
             throw platform::EInOutError(error);
     },
     New},
    {"result file check",
     [](const std::string& path) {
         std::string error;
         if (!platform::CanWriteResultFile(path, error))
             throw std::runtime_error(error);
     },
     Old, true},
};

struct TLink {
    const char* at;  // below the test's folder
    const char* to;
    uid_t owner;
};

struct TLinkCase {
    const char* description;
    mode_t sharedMode;  // of the folder "shared", where links are planted
    uid_t sharedOwner;
    std::vector<TLink> links;  // the first one is the name written
    bool unprivileged;         // the writer is nobody, not root
    const char* target;        // what the links lead to
    bool followed;
};

class LinkFollowingTest : public testing::Test {
protected:
    void SetUp() override { dir = MakeTestFolder(); }
    void TearDown() override { RemoveTestFolder(dir); }

    fs::path dir;
};

// In a sticky folder that others may write, a link is followed only when it
// is the writer's own or the folder owner's. Where it is not, nothing is
// written: not the file the link points to (root's private file, in the
// attack), not the link.
TEST_F(LinkFollowingTest, LinksInStickyFoldersFollowTheKernelsRule)
{
    if (!IsRoot())
        GTEST_SKIP() << "links and folders of other users need root to be made";
    const TLinkCase cases[] = {
        {"nobody's link in a sticky folder everyone may write, root writes",
         01777,
         0,
         {{"shared/log.txt", "../files/root.txt", NobodyUser}},
         false,
         "files/root.txt",
         false},
        {"a third user's link there, nobody writes",
         01777,
         0,
         {{"shared/log.txt", "../files/nobody.txt", ThirdUser}},
         true,
         "files/nobody.txt",
         false},
        {"a refused link further down a chain",
         01777,
         0,
         {{"log.txt", "shared/one.txt", 0}, {"shared/one.txt", "../files/root.txt", NobodyUser}},
         false,
         "files/root.txt",
         false},
        {"the writer's own link",
         01777,
         0,
         {{"shared/log.txt", "../files/nobody.txt", NobodyUser}},
         true,
         "files/nobody.txt",
         true},
        {"the folder owner's link",
         01777,
         0,
         {{"shared/log.txt", "../files/nobody.txt", 0}},
         true,
         "files/nobody.txt",
         true},
        {"the folder owner's link, the folder nobody's",
         01777,
         NobodyUser,
         {{"shared/log.txt", "../files/root.txt", NobodyUser}},
         false,
         "files/root.txt",
         true},
        {"a folder without the sticky bit",
         0777,
         0,
         {{"shared/log.txt", "../files/root.txt", NobodyUser}},
         false,
         "files/root.txt",
         true},
        {"a sticky folder others may not write",
         01775,
         0,
         {{"shared/log.txt", "../files/root.txt", NobodyUser}},
         false,
         "files/root.txt",
         true},
    };
    for (const TLinkCase& c : cases) {
        for (const TWrite& write : Writes) {
            const std::string what = std::string(c.description) + ", " + write.name;
            for (const auto& entry : fs::directory_iterator(dir))
                fs::remove_all(entry.path());
            // The files the links lead to: root's private one, and one of
            // nobody's in nobody's folder.
            fs::create_directory(dir / "files");
            WriteBytes(dir / "files/root.txt", Old);
            ::chmod((dir / "files/root.txt").c_str(), 0600);
            WriteBytes(dir / "files/nobody.txt", Old);
            GiveToNobody(dir / "files/nobody.txt");
            GiveToNobody(dir / "files");
            fs::create_directory(dir / "shared");
            for (const TLink& link : c.links) {
                fs::create_symlink(link.to, dir / link.at);
                ASSERT_EQ(::lchown((dir / link.at).c_str(), link.owner, link.owner), 0) << what;
            }
            ASSERT_EQ(::chown((dir / "shared").c_str(), c.sharedOwner, c.sharedOwner), 0) << what;
            ASSERT_EQ(::chmod((dir / "shared").c_str(), c.sharedMode), 0) << what;
            const std::vector<std::string> before = Tree(dir);

            const std::string name = (dir / c.links.front().at).string();
            const TChildResult result = RunInChild([&] { write.run(name); }, c.unprivileged);
            if (result.end == TChildEnd::CannotDropPrivileges)
                GTEST_SKIP() << "cannot drop root privileges";

            if (c.followed) {
                EXPECT_EQ(result.end, TChildEnd::Returned) << what << ": " << result.message;
                EXPECT_EQ(ReadBytes(dir / c.target), write.written) << what;
                for (const TLink& link : c.links)
                    EXPECT_TRUE(fs::is_symlink(dir / link.at)) << what << ": " << link.at;
            } else {
                EXPECT_EQ(result.end, write.check ? TChildEnd::OtherError : TChildEnd::InOutError) << what;
                EXPECT_EQ(result.message, write.check ? Refused : "Cannot open file \"" + name + "\". " + Refused)
                    << what;
                EXPECT_EQ(ReadBytes(dir / c.target), Old) << what;
                EXPECT_EQ(Tree(dir), before) << what;
            }
        }
    }
}

struct TWaitCase {
    const char* description;
    bool fileExists;   // the writer waits for the file's lock, or for its folder's
    bool foreignLink;  // the link that appears is a third user's, in a sticky folder
};

// A writer that waits for the lock follows the name again once it has it:
// a link put in the file's place meanwhile leads to the file that is
// written, and stays a link; in a sticky folder another user's link is
// refused then, as it would have been at once.
TEST_F(LinkFollowingTest, NameIsFollowedAgainAfterTheWaitForItsLock)
{
    if (!IsRoot())
        GTEST_SKIP() << "the writer runs as nobody in a folder of the test's own, which needs root";
    const TWaitCase cases[] = {
        {"waits for the file's lock", true, false},
        {"waits for the folder's lock, no file yet", false, false},
        {"waits for the file's lock, another user's link in a sticky folder", true, true},
    };
    const std::string otherContent = "other file\r\n";
    for (const TWaitCase& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        const fs::path folder = dir / "logs";
        fs::create_directory(folder);
        GiveToNobody(folder);
        if (c.foreignLink)
            ::chmod(folder.c_str(), 01777);
        const fs::path log = folder / "log.txt";
        const fs::path other = folder / "other.txt";
        WriteBytes(other, otherContent);
        GiveToNobody(other);
        if (c.fileExists) {
            WriteBytes(log, Old);
            GiveToNobody(log);
        }
        // Held the way another writer of the program holds it.
        const int held = ::open(c.fileExists ? log.c_str() : folder.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0) << c.description;
        ASSERT_EQ(::flock(held, LOCK_EX), 0) << c.description;
        struct stat heldStat;
        ASSERT_EQ(::fstat(held, &heldStat), 0);

        const std::string name = log.string();
        TChild writer(
            [&] {
                // Its copy of the descriptor would hold the lock for it.
                ::close(held);
                platform::TFileUpdate update(name);
                const std::string bytes = update.Read();
                update.Replace(bytes + Entry, bytes.size());
            },
            true);
        const bool waited = AwaitFlockWait(writer, heldStat.st_ino);

        // The link takes the name in one step, as a rename does.
        fs::create_symlink("other.txt", folder / "new link");
        if (c.foreignLink)
            ::lchown((folder / "new link").c_str(), ThirdUser, ThirdUser);
        fs::rename(folder / "new link", log);
        const std::vector<std::string> before = Tree(dir);
        ::close(held);
        const TChildResult result = writer.Wait();
        if (result.end == TChildEnd::CannotDropPrivileges)
            GTEST_SKIP() << "cannot drop root privileges";
        EXPECT_TRUE(waited) << c.description << ": the writer did not wait for the lock";

        EXPECT_TRUE(fs::is_symlink(log)) << c.description;
        if (c.foreignLink) {
            EXPECT_EQ(result.end, TChildEnd::InOutError) << c.description;
            EXPECT_EQ(result.message, "Cannot open file \"" + name + "\". " + Refused) << c.description;
            EXPECT_EQ(ReadBytes(other), otherContent) << c.description;
            EXPECT_EQ(Tree(dir), before) << c.description;
        } else {
            EXPECT_EQ(result.end, TChildEnd::Returned) << c.description << ": " << result.message;
            EXPECT_EQ(ReadBytes(other), otherContent + Entry) << c.description;
            std::error_code notALink;
            EXPECT_EQ(fs::read_symlink(log, notALink), "other.txt") << c.description;
            // The link and the file it leads to; no temporary left.
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << c.description;
        }
    }
}

}  // namespace
