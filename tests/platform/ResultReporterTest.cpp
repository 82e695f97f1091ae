// The files of a command's results, each written by the reporter its option
// names in the command's table: what each reporter is handed, and that a
// file that fails loses nothing and stops no other.
#include "FileTesting.h"

#include "platform/ResultReporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace filetesting;

namespace {

using TRows = std::vector<int>;
using TTable = platform::TReporterTable<std::string, TRows>;

// Writes the context, the rows and the file's name it was made for; raises
// for a file named "broken".
class TEcho : public platform::TReporter<std::string, TRows> {
public:
    // The reporter keeps its own copy of the name it was made for, so the finished text can show
    // which file it was meant for.
    explicit TEcho(std::string file) : file_(std::move(file)) {}
    void Context(const std::string& context) override { text_ += context + ":"; }
    void Rows(const TRows& rows) override
    {
        for (const int row : rows)
            text_ += std::to_string(row) + ",";
    }
    std::string Finish() override
    {
        // The failure comes only here, after the context and rows have been taken, so it stands
        // for a reporter that breaks at its last step. Its message is what the error line for that
        // file must end with.
        if (file_.ends_with("broken"))
            throw std::runtime_error("cannot draw");
        // For prefix "a", file "/t/a.txt", context "run" and rows 1 and 2 this gives "run:1,2,a
        // /t/a.txt": what was handed over, in order, then the maker's mark.
        return text_ + file_;
    }

private:
    std::string file_;
    std::string text_;
};

TTable Table(const std::string& prefix)
{
    // The prefix is captured by value because the table, and the lambda in it, outlive this call's
    // parameter. The "--b" maker ignores the prefix, so the two options leave different marks.
    auto make = [prefix](const std::string& file) { return std::make_unique<TEcho>(prefix + " " + file); };
    return {{"--a", make}, {"--b", [](const std::string& file) { return std::make_unique<TEcho>("b " + file); }}};
}

class ResultReporterTest : public testing::Test {
protected:
    void SetUp() override { dir = MakeTestFolder(); }
    void TearDown() override { RemoveTestFolder(dir); }

    fs::path dir;
};

TEST_F(ResultReporterTest, EachFileGetsTheReporterOfItsOption)
{
    const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string();
    std::ostringstream err;
    // The files are given as b, a while the table lists a, b, so a reporter picked by position
    // instead of by option would put the wrong mark into both files.
    const bool written =
        platform::WriteResultFiles<std::string, TRows>({{"--b", b}, {"--a", a}}, Table("a"), "run", {1, 2}, err);
    EXPECT_TRUE(written);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(ReadBytes(a), "run:1,2,a " + a);
    EXPECT_EQ(ReadBytes(b), "run:1,2,b " + b);
    // The options come back in the order of the table.
    EXPECT_EQ(platform::ReporterOptions(Table("a")), (std::vector<std::string>{"--a", "--b"}));
}

TEST_F(ResultReporterTest, AFailedFileKeepsItsOldContentAndTheOthersAreWritten)
{
    // The folder "missing" is never made, so the second file fails in the write itself, while the
    // first fails in its reporter.
    const std::string broken = (dir / "broken").string(), missing = (dir / "missing" / "b.txt").string();
    const std::string good = (dir / "good.txt").string();
    WriteBytes(broken, "old");
    std::ostringstream err;
    // The good file stands last, so it is written only if both failures before it are passed over.
    // It shares "--a" with the broken one, and its text must hold nothing of that one's.
    const bool failed = !(platform::WriteResultFiles<std::string, TRows>(
        {{"--a", broken}, {"--b", missing}, {"--a", good}}, Table("a"), "run", {3}, err));
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadBytes(broken), "old");
    EXPECT_EQ(ReadBytes(good), "run:3,a " + good);
    EXPECT_NE(err.str().find("arccos-bench: cannot write " + broken + ": cannot draw\n"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find(missing), std::string::npos) << err.str();
}

TEST_F(ResultReporterTest, TheCheckBeforeTheRunRefusesWhatTheWriteWould)
{
    std::ostringstream err;
    // Status 2 marks a usage error, status 1 below a file that cannot be written, and 0 a pass.
    EXPECT_EQ(platform::CheckResultFiles({{"--a", "-"}, {"--b", "-"}}, err), 2);
    EXPECT_EQ(err.str(),
              "arccos-bench: --a and --b both name standard output, where the two would mix; give one of them a "
              "file\n");
    // Emptied between checks, so that each comparison sees the messages of its own call alone.
    err.str("");
    const std::string missing = (dir / "missing" / "b.txt").string();
    EXPECT_EQ(platform::CheckResultFiles({{"--a", (dir / "a").string()}, {"--b", missing}}, err), 1);
    // A find from the end limited to position 0 tests for a prefix; the system's reason after the
    // colon is left open. The writable first file must not be the one named.
    EXPECT_EQ(err.str().rfind("arccos-bench: cannot write " + missing + ": ", 0), 0u) << err.str();
    err.str("");
    EXPECT_EQ(platform::CheckResultFiles({{"--a", (dir / "a").string()}, {"--b", "-"}}, err), 0);
    EXPECT_EQ(err.str(), "");
}

// Two options that name one file, however spelled, are a usage error that
// names it; different files, and /dev/null twice, are not.
TEST_F(ResultReporterTest, TwoOptionsNamingOneFileAreRefused)
{
    // This file is never created, so the pairs that use it must be matched by where their names
    // lead, with no existing file to compare.
    const std::string a = (dir / "a.json").string();
    WriteBytes(dir / "old.json", "old");
    fs::create_directory(dir / "sub");
    // The symbolic and the hard link reach old.json under other names. Tidying up the path's text
    // would not show that a hard link is the same file.
    fs::create_symlink(dir / "old.json", dir / "link.json");
    fs::create_hard_link(dir / "old.json", dir / "hard.json");
    const struct {
        std::string First, Second;
        bool Refused;
    } cases[] = {
        {a, a, true},
        {a, (dir / "." / "a.json").string(), true},
        {a, (dir / "sub" / ".." / "a.json").string(), true},
        {(dir / "old.json").string(), (dir / "link.json").string(), true},
        {(dir / "old.json").string(), (dir / "hard.json").string(), true},
        {a, (dir / "sub" / "a.json").string(), false},
        {a, (dir / "old.json").string(), false},
        {"/dev/null", "/dev/null", false},
        {"results.json", "./results.json", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.First + " " + c.Second);
        std::ostringstream err;
        EXPECT_EQ(platform::CheckResultFiles({{"--json", c.First}, {"--csv", c.Second}}, err), c.Refused ? 2 : 0);
        if (c.Refused)
            EXPECT_EQ(err.str().rfind("arccos-bench: --json and --csv both name " + c.First, 0), 0u) << err.str();
        else
            EXPECT_EQ(err.str(), "");
    }
    // The check must leave no trace: the old content stands and the file that was missing is still
    // missing.
    EXPECT_EQ(ReadBytes(dir / "old.json"), "old");
    EXPECT_FALSE(fs::exists(a));
}

}  // namespace
