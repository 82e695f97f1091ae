// Saving replaces the content of the file the user means, on real files:
// links, folders and files the writer may not write, hard links, other
// owners, special files, leftovers of killed writers.
#include "FileTesting.h"

#include "platform/Exceptions.h"
#include "platform/FileUpdate.h"
#include "platform/TemporaryFiles.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace filetesting;

namespace {

const std::string Old = "old entry\r\nsecond line\r\n";
const platform::TStringList NewLines = {"ArcCos_RTL_IA32_1\tSingle\t60", "new line"};
const std::string New = "ArcCos_RTL_IA32_1\tSingle\t60\r\nnew line\r\n";

struct stat Stat(const fs::path& path)
{
    struct stat st = {};
    ::stat(path.c_str(), &st);
    return st;
}

std::size_t EntriesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class FileUpdateTest : public testing::Test {
protected:
    void SetUp() override { dir = MakeTestFolder(); }
    void TearDown() override { RemoveTestFolder(dir); }

    fs::path dir;
};

TEST_F(FileUpdateTest, LinksLeadToTheFileThatIsReplaced)
{
    struct TCase {
        const char* description;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
        std::string target;                                      // the file they lead to
        bool targetExists;
    };
    const TCase cases[] = {
        {"one link", {{"log.txt", "real.txt"}}, "real.txt", true},
        {"chain of links",
         {{"log.txt", "one.txt"}, {"one.txt", "sub/two.txt"}, {"sub/two.txt", "real.txt"}},
         "sub/real.txt",
         true},
        {"absolute link", {{"log.txt", (dir / "real.txt").string()}}, "real.txt", true},
        {"link to a file not made yet", {{"log.txt", "sub/new.txt"}}, "sub/new.txt", false},
    };
    for (const TCase& c : cases) {
        fs::remove_all(dir / "sub");
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove(entry.path());
        fs::create_directory(dir / "sub");
        if (c.targetExists)
            WriteBytes(dir / c.target, Old);
        for (const auto& [name, to] : c.links)
            fs::create_symlink(to, dir / name);
        const ino_t inode = Stat(dir / c.target).st_ino;

        platform::SaveLines((dir / "log.txt").string(), NewLines);

        EXPECT_EQ(ReadBytes(dir / c.target), New) << c.description;
        for (const auto& [name, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir / name)) << c.description << ": " << name;
            EXPECT_EQ(fs::read_symlink(dir / name), to) << c.description << ": " << name;
        }
        if (c.targetExists) {
            EXPECT_NE(Stat(dir / c.target).st_ino, inode) << c.description << ": replaced as a whole";
        }
        // No temporary left beside the links or the target: the links, the
        // target and the folder sub.
        const auto all = fs::recursive_directory_iterator(dir);
        EXPECT_EQ(std::distance(fs::begin(all), fs::end(all)), std::ptrdiff_t(c.links.size() + 2)) << c.description;
    }
}

TEST_F(FileUpdateTest, LoopOfLinksRaises)
{
    fs::create_symlink("b.txt", dir / "a.txt");
    fs::create_symlink("a.txt", dir / "b.txt");
    EXPECT_THROW(platform::SaveLines((dir / "a.txt").string(), NewLines), platform::EInOutError);
    EXPECT_TRUE(fs::is_symlink(dir / "a.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "b.txt"));
}

TEST_F(FileUpdateTest, HardLinkedFileIsWrittenInPlace)
{
    WriteBytes(dir / "log.txt", Old);
    fs::create_hard_link(dir / "log.txt", dir / "other name.txt");
    const ino_t inode = Stat(dir / "log.txt").st_ino;

    platform::SaveLines((dir / "log.txt").string(), NewLines);

    EXPECT_EQ(ReadBytes(dir / "log.txt"), New);
    EXPECT_EQ(ReadBytes(dir / "other name.txt"), New);
    EXPECT_EQ(Stat(dir / "log.txt").st_ino, inode);
    EXPECT_EQ(Stat(dir / "log.txt").st_nlink, 2u);
    EXPECT_EQ(EntriesIn(dir), 2u);
}

TEST_F(FileUpdateTest, RootKeepsTheOwnerAndTheModeOfAnotherUsersFile)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root can write a file another user owns without its permission";
    struct TCase {
        const char* description;
        mode_t mode;
    };
    const TCase cases[] = {{"private", 0600}, {"group may read", 0640}, {"everyone may read", 0644}};
    for (const TCase& c : cases) {
        WriteBytes(dir / "log.txt", Old);
        GiveToNobody(dir / "log.txt");
        ::chmod((dir / "log.txt").c_str(), c.mode);

        platform::SaveLines((dir / "log.txt").string(), NewLines);

        const struct stat st = Stat(dir / "log.txt");
        EXPECT_EQ(ReadBytes(dir / "log.txt"), New) << c.description;
        EXPECT_EQ(st.st_uid, NobodyUser) << c.description;
        EXPECT_EQ(st.st_gid, NobodyGroup) << c.description;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.description;
        EXPECT_EQ(EntriesIn(dir), 1u) << c.description;
    }
}

// A file of another user that the writer may write, in a folder it may
// write too: a new file could not be given the owner, so the file is written
// in place and stays its owner's, with its mode.
TEST_F(FileUpdateTest, AnotherUsersWritableFileKeepsItsOwner)
{
    if (!IsRoot())
        GTEST_SKIP() << "the file of another user needs root to be made";
    const mode_t modes[] = {0666, 0662};
    for (const mode_t mode : modes) {
        fs::permissions(dir, fs::perms::all);
        WriteBytes(dir / "log.txt", Old);
        ::chmod((dir / "log.txt").c_str(), mode);
        const struct stat before = Stat(dir / "log.txt");

        const std::string name = (dir / "log.txt").string();
        const TChildResult result = RunInChild([&] { platform::SaveLines(name, NewLines); }, true);
        if (result.end == TChildEnd::CannotDropPrivileges)
            GTEST_SKIP() << "cannot drop root privileges to test file permissions";
        EXPECT_EQ(result.end, TChildEnd::Returned) << std::oct << mode << ": " << result.message;
        const struct stat after = Stat(dir / "log.txt");
        EXPECT_EQ(after.st_uid, before.st_uid) << std::oct << mode;
        EXPECT_EQ(after.st_gid, before.st_gid) << std::oct << mode;
        EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(after.st_ino, before.st_ino) << std::oct << mode;
        // Mode 0662: the writer may not read the file, and replaces it all the same.
        EXPECT_EQ(ReadBytes(dir / "log.txt"), New) << std::oct << mode;
        EXPECT_EQ(EntriesIn(dir), 1u) << std::oct << mode;
    }
}

// A writable file in a folder the writer may not write: the usual shared
// folder. The file is written in place; a write that fails leaves it as it
// was.
TEST_F(FileUpdateTest, WritableFileInReadOnlyFolderIsWrittenInPlace)
{
    struct TCase {
        const char* description;
        std::string before;
        rlim_t sizeLimit;  // RLIM_INFINITY or a file size the write goes beyond
        bool fails;
    };
    const TCase cases[] = {
        {"longer content", Old, RLIM_INFINITY, false},
        {"shorter content", Old + Old + Old, RLIM_INFINITY, false},
        {"write beyond the file size limit", Old, New.size() - 3, true},
    };
    for (const TCase& c : cases) {
        fs::permissions(dir, fs::perms::owner_all);
        WriteBytes(dir / "log.txt", c.before);
        GiveToNobody(dir / "log.txt");
        fs::permissions(dir / "log.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        const ino_t inode = Stat(dir / "log.txt").st_ino;

        const std::string name = (dir / "log.txt").string();
        const TChildResult result = RunInChild(
            [&] {
                const rlimit size = {c.sizeLimit, c.sizeLimit};
                ::signal(SIGXFSZ, SIG_IGN);
                ::setrlimit(RLIMIT_FSIZE, &size);
                platform::SaveLines(name, NewLines);
            },
            true);
        if (result.end == TChildEnd::CannotDropPrivileges)
            GTEST_SKIP() << "cannot drop root privileges to test file permissions";
        EXPECT_EQ(result.end, c.fails ? TChildEnd::InOutError : TChildEnd::Returned)
            << c.description << ": " << result.message;
        EXPECT_EQ(ReadBytes(dir / "log.txt"), c.fails ? c.before : New) << c.description;
        EXPECT_EQ(Stat(dir / "log.txt").st_ino, inode) << c.description;
        EXPECT_EQ(EntriesIn(dir), 1u) << c.description;
        if (c.fails) {
            EXPECT_NE(result.message.find("Cannot write file \"" + name + "\". "), std::string::npos) << result.message;
        }
    }
}

// A log of mode 0444 in a folder its writer may write: the folder would let
// the name pass to a new file, but the file itself stays as it was, for
// root too, whom no permission stops.
TEST_F(FileUpdateTest, ReadOnlyFileInWritableFolderStaysAsItWas)
{
    struct TCase {
        const char* description;
        bool unprivileged;
        bool nobodysFile;
    };
    const TCase cases[] = {
        {"nobody writes nobody's file", true, true},
        {"root writes nobody's file", false, true},
        {"root writes its own file", false, false},
    };
    for (const TCase& c : cases) {
        fs::permissions(dir, fs::perms::all);
        fs::remove(dir / "log.txt");
        WriteBytes(dir / "log.txt", Old);
        if (c.nobodysFile)
            GiveToNobody(dir / "log.txt");
        fs::permissions(dir / "log.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const ino_t inode = Stat(dir / "log.txt").st_ino;

        const std::string name = (dir / "log.txt").string();
        const TChildResult result = RunInChild([&] { platform::SaveLines(name, NewLines); }, c.unprivileged);
        if (result.end == TChildEnd::CannotDropPrivileges)
            GTEST_SKIP() << "cannot drop root privileges to test file permissions";
        EXPECT_EQ(result.end, TChildEnd::InOutError) << c.description << ": " << result.message;
        EXPECT_EQ(result.message, "Cannot create file \"" + name + "\". Permission denied") << c.description;
        EXPECT_EQ(ReadBytes(dir / "log.txt"), Old) << c.description;
        EXPECT_EQ(Stat(dir / "log.txt").st_ino, inode) << c.description;
        EXPECT_EQ(EntriesIn(dir), 1u) << c.description;
    }
}

// Anything but a regular file in the file's place is refused at once: a
// FIFO would wait for its other end for ever, /dev/zero never ends. The
// steps run unprivileged: a save that went wrong as root could put a plain
// file in /dev/zero's place for the whole machine.
TEST_F(FileUpdateTest, SpecialFilesRaiseWithoutWaitingAndStayAsTheyWere)
{
    struct TCase {
        const char* description;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const TCase cases[] = {
        {"FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, "Not a regular file"},
        {"link to a FIFO",
         [](const fs::path& p) {
             ::mkfifo((p.string() + ".fifo").c_str(), 0644);
             fs::create_symlink(p.filename().string() + ".fifo", p);
         },
         "Not a regular file"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "Not a regular file"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
        {"link to a folder",
         [](const fs::path& p) {
             fs::create_directory(p.string() + ".d");
             fs::create_symlink(p.filename().string() + ".d", p);
         },
         "Is a directory"},
    };
    for (const TCase& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        const fs::path path = dir / "log.txt";
        c.make(path);
        const fs::file_type type = fs::symlink_status(path).type();
        const std::size_t entries = EntriesIn(dir);

        struct TStep {
            const char* name;
            const char* what;
            std::function<void()> run;
        };
        const TStep steps[] = {
            {"load", "Cannot open file", [&] { platform::LoadLines(path.string()); }},
            {"save", "Cannot create file", [&] { platform::SaveLines(path.string(), NewLines); }},
        };
        for (const TStep& step : steps) {
            const TChildResult result = RunInChild(step.run, true, 10);
            if (result.end == TChildEnd::CannotDropPrivileges)
                GTEST_SKIP() << "cannot drop root privileges";
            EXPECT_EQ(result.end, TChildEnd::InOutError) << c.description << ", " << step.name;
            EXPECT_EQ(result.message, std::string(step.what) + " \"" + path.string() + "\". " + c.reason)
                << c.description << ", " << step.name;
            EXPECT_EQ(fs::symlink_status(path).type(), type) << c.description << ", " << step.name;
            EXPECT_EQ(EntriesIn(dir), entries) << c.description << ", " << step.name;
        }
    }
}

TEST_F(FileUpdateTest, LeftoverTemporariesOfEndedWritersAreRemoved)
{
    WriteBytes(dir / "log.txt", Old);
    const pid_t ended = EndedProcess();
    // pid 1 always runs.
    const fs::path deadOnes[] = {platform::TemporaryFileName((dir / "log.txt").string(), ended),
                                 platform::TemporaryFileName((dir / "log.txt").string(), ::getpid())};
    const fs::path live = platform::TemporaryFileName((dir / "log.txt").string(), 1);
    // Another file's temporary, and names that only look alike.
    const fs::path others[] = {platform::TemporaryFileName((dir / "other.txt").string(), ended),
                               dir / (".log.txt.tmp-" + std::to_string(ended) + "x"), dir / ".log.txt.tmp-",
                               dir / ("log.txt.tmp-" + std::to_string(ended))};
    for (const fs::path& p : deadOnes)
        WriteBytes(p, "half an entry");
    WriteBytes(live, "a live writer's content");
    for (const fs::path& p : others)
        WriteBytes(p, "not a leftover of log.txt");

    platform::SaveLines((dir / "log.txt").string(), NewLines);

    EXPECT_EQ(ReadBytes(dir / "log.txt"), New);
    for (const fs::path& p : deadOnes)
        EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_EQ(ReadBytes(live), "a live writer's content");
    for (const fs::path& p : others)
        EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(EntriesIn(dir), 1u + 1u + std::size(others));
}

// The signal sent while the temporary is being written: the write goes past
// the child's file size limit, and the SIGXFSZ that this raises sends it.
int SignalDuringTheWrite = 0;
extern "C" void SendSignalDuringTheWrite(int) { ::kill(::getpid(), SignalDuringTheWrite); }

// Ctrl+C, a shutdown or a closed terminal while a temporary is being
// written: the temporary goes, the old file stays, and the process ends by
// the signal as it would have. A signal the process ignores (a run under
// nohup) stays ignored; the write then fails on its own, as it would.
TEST_F(FileUpdateTest, SignalThatEndsTheWriterRemovesItsTemporary)
{
    struct TCase {
        const char* description;
        int signal;
        bool ignored;
    };
    const TCase cases[] = {
        {"SIGINT", SIGINT, false},
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},
        {"SIGHUP, ignored", SIGHUP, true},
    };
    const std::string big(64 * 1024, 'x');
    for (const TCase& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove(entry.path());
        WriteBytes(dir / "log.txt", Old);
        const std::string name = (dir / "log.txt").string();
        TChild writer(
            [&] {
                if (c.ignored)
                    ::signal(c.signal, SIG_IGN);
                SignalDuringTheWrite = c.signal;
                ::signal(SIGXFSZ, SendSignalDuringTheWrite);
                const rlimit size = {4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &size);
                platform::SaveLines(name, {big});
            },
            false);
        const int status = writer.WaitStatus();

        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<int>(TChildEnd::InOutError))
                << c.description << ": status " << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.description << ": status " << status;
        }
        EXPECT_EQ(ReadBytes(dir / "log.txt"), Old) << c.description;
        EXPECT_EQ(EntriesIn(dir), 1u) << c.description << ": a temporary is left";
    }
}

TEST_F(FileUpdateTest, TemporaryIsHiddenBesideTheTarget)
{
    EXPECT_EQ(platform::TemporaryFileName("logs/ArcCos_1.7.1_Validation.txt", 4711),
              "logs/.ArcCos_1.7.1_Validation.txt.tmp-4711");
    EXPECT_EQ(platform::TemporaryFileName("ArcCos.txt", 12), ".ArcCos.txt.tmp-12");
}

// A name near the file system's limit of 255 bytes: its temporary, with the
// dot, the marker and the process id added, must still be a name the file
// system takes, and must still be recognised as the name's leftover.
TEST_F(FileUpdateTest, LongNamesAreWrittenWithTemporariesThatFit)
{
    const std::size_t lengths[] = {200, 239, 240, 244, 250, 255};
    for (const std::size_t length : lengths) {
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove(entry.path());
        const std::string name = std::string(length - 4, 'L') + ".txt";
        const fs::path path = dir / name;
        WriteBytes(path, Old);
        const pid_t ended = EndedProcess();
        const std::string temporaries[] = {platform::TemporaryFileName(path.string(), ended),
                                           platform::TemporaryFileName(path.string(), 4194304)};
        for (const fs::path temporary : temporaries) {
            EXPECT_EQ(temporary.parent_path(), dir) << length;
            EXPECT_LE(temporary.filename().string().size(), 255u) << length;
            EXPECT_EQ(temporary.filename().string().substr(0, 101), "." + name.substr(0, 100)) << length;
        }
        WriteBytes(temporaries[0], "half an entry");

        platform::SaveLines(path.string(), NewLines);

        EXPECT_EQ(ReadBytes(path), New) << length;
        EXPECT_FALSE(fs::exists(temporaries[0])) << length << ": the leftover is removed";
        EXPECT_EQ(EntriesIn(dir), 1u) << length;
    }

    // Two long names that begin alike have temporaries of their own; a
    // shortened name is not cut inside a character.
    const std::string start(240, 'L');
    EXPECT_NE(platform::TemporaryFileName(start + "one.txt", 12), platform::TemporaryFileName(start + "two.txt", 12));
    std::string wide;
    while (wide.size() + 2 <= 254)
        wide += "\xC3\xA9";  // é
    const std::string shortened = platform::TemporaryFileName(wide, 12);
    const std::size_t kept = shortened.find('~') - 1;
    EXPECT_EQ(kept % 2, 0u) << shortened;
    EXPECT_EQ(shortened.substr(1, kept), wide.substr(0, kept));
}

TEST_F(FileUpdateTest, UpdateReadsWhatTheFileHoldsWithRoomToGrow)
{
    WriteBytes(dir / "log.txt", Old);
    platform::TFileUpdate update((dir / "log.txt").string());
    EXPECT_TRUE(update.Exists());
    const std::string bytes = update.Read(1000);
    EXPECT_EQ(bytes, Old);
    EXPECT_GE(bytes.capacity(), Old.size() + 1000);

    platform::TFileUpdate missing((dir / "missing.txt").string());
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.Read(), "");
}

}  // namespace
