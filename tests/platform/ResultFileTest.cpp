// The check of a result file before a measurement: it must refuse what the
// write at the end would refuse, following the name's links as the write
// does, and pass what the write would do.
#include "FileTesting.h"

#include "platform/ResultFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A FIFO of that mode, whatever the umask.
void Fifo(const fs::path& path, mode_t mode)
{
    ::mkfifo(path.c_str(), mode);
    ::chmod(path.c_str(), mode);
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
        // Streams are written as they are: a FIFO, a character device,
        // what a link leads to; refused only when the writer may not.
        {"a FIFO", [](const fs::path& d) { Fifo(d / "results.json", 0666); }, true, nullptr},
        {"a link to a FIFO",
         [](const fs::path& d) {
             Fifo(d / "pipe", 0666);
             fs::create_symlink("pipe", d / "results.json");
         },
         true, nullptr},
        {"a FIFO no one may write", [](const fs::path& d) { Fifo(d / "results.json", 0444); }, false, eacces.c_str()},
        {"a link to /dev/null", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "results.json"); }, true,
         nullptr},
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

// Standard output and the streams: the text arrives as it is, nothing is
// made beside them (no temporary file, no file named "-"), and only "-" and
// a name of standard output's own pipe count as standard output.
TEST_F(ResultFileCheckTest, StreamsAreWrittenAsTheyAre)
{
    const std::string text = "{\"rows\": []}\n";
    struct TStreamCase {
        const char* description;
        std::string name;  // relative to the folder, which is the working directory
        bool standardOutput;
    };
    const TStreamCase cases[] = {
        {"-", "-", true},          {"/dev/stdout", "/dev/stdout", true}, {"/proc/self/fd/1", "/proc/self/fd/1", true},
        {"a FIFO", "pipe", false}, {"a link to a FIFO", "link", false},
    };
    for (const TStreamCase& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
        fs::create_symlink("pipe", dir / "link");
        const std::string folder = dir.string();
        const TChildResult result = RunInChild(
            [&] {
                if (::chdir(folder.c_str()) != 0)
                    throw std::runtime_error("chdir");
                // Standard output a pipe; the FIFO with its reader open, so
                // that the writer need not wait.
                int out[2];
                if (::pipe(out) != 0 || ::dup2(out[1], STDOUT_FILENO) < 0)
                    throw std::runtime_error("pipe");
                const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
                if (reader < 0)
                    throw std::runtime_error("FIFO");
                if (platform::IsStandardOutput(c.name) != c.standardOutput)
                    throw std::runtime_error("standard output misjudged");
                std::string error;
                if (!platform::CanWriteResultFile(c.name, error))
                    throw std::runtime_error("check: " + error);
                if (!platform::WriteResultFile(c.name, text, error))
                    throw std::runtime_error("write: " + error);
                ::close(STDOUT_FILENO);
                ::close(out[1]);
                char buffer[256];
                const ssize_t n = ::read(c.standardOutput ? out[0] : reader, buffer, sizeof buffer);
                if (n < 0 || std::string(buffer, static_cast<std::size_t>(n)) != text)
                    throw std::runtime_error("not the text: " + std::string(buffer, n > 0 ? n : 0));
            },
            false);
        EXPECT_EQ(result.end, TChildEnd::Returned) << c.description << ": " << result.message;
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(dir))
            entries.push_back(entry.path().filename().string());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"link", "pipe"})) << c.description;
        EXPECT_TRUE(fs::is_fifo(dir / "pipe")) << c.description;
    }

    // A regular file that standard output is redirected to is standard
    // output by its name and by /dev/stdout: written where standard output
    // stands, the file kept (not replaced by a new one, which would leave
    // standard output writing to the old). Another file or pipe is not
    // standard output.
    const std::string file = (dir / "out.txt").string();
    WriteBytes(file, "");
    WriteBytes(dir / "other.txt", Old);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const TChildResult redirected = RunInChild(
        [&] {
            const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
            if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
                throw std::runtime_error("open");
            if (platform::IsStandardOutput((dir / "pipe").string()) ||
                platform::IsStandardOutput((dir / "other.txt").string()))
                throw std::runtime_error("taken for standard output");
            for (const std::string& name : {file, std::string("/dev/stdout")}) {
                std::string error;
                if (!platform::IsStandardOutput(name) || !platform::WriteResultFile(name, name + "\n", error))
                    throw std::runtime_error(name + " not written as standard output: " + error);
            }
        },
        false);
    EXPECT_EQ(redirected.end, TChildEnd::Returned) << redirected.message;
    EXPECT_EQ(ReadBytes(file), file + "\n/dev/stdout\n");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
}

}  // namespace
