/*
 * Checks that writing a log entry appends two header lines, the report's lines and an empty line
 * to a text file, and that a failed write leaves the old file as it was. The fixture gives each
 * test its own folder, a log path in it and a line list that already holds a stale line. Tests
 * compare the file's bytes with the expected text and often count the folder's entries to catch
 * leftovers. Failures that depend on file permissions run in a forked child without root's rights,
 * and concurrent writing is tried with several forked processes on one log.
 */
#include "FileTesting.h"
#include "ReportLinesFake.h"
#include "platform/Exceptions.h"
#include "platform/TextFile.h"
#include "report/LogEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using filetesting::ReadBytes;
using filetesting::WriteBytes;

namespace {

// The first two fields end up in the brackets of the first header line, and the last two are
// joined by " / " in the second.
const TLogHeader Header = {
    "22.12.2026",
    "02:50:34",
    "arccos-bench",
    "1.7.1",
    "-O2 -fnon-call-exceptions",
    "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))",
    "AMD EPYC @ 2994 MHz",
    "AMD: MMX, SSE, SSE2",
};

// The two first lines differ in one word, "benchmark" or "validation", which is what the log word
// passed to WriteLogEntry selects.
const std::string Header1Benchmark =
    "[22.12.2026 02:50:34] Running \"arccos-bench\" benchmark version 1.7.1 with compiler "
    "settings: \"-O2 -fnon-call-exceptions\".";
const std::string Header1Validation =
    "[22.12.2026 02:50:34] Running \"arccos-bench\" validation version 1.7.1 with compiler "
    "settings: \"-O2 -fnon-call-exceptions\".";
const std::string Header2 =
    "OS: \"Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))\". CPU :\"AMD EPYC @ 2994 MHz / AMD: "
    "MMX, SSE, SSE2\".";

// Each test works in a fresh directory of its own.
class LogEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and the
        // folder's real name is known only after the call.
        std::string pattern = (fs::path(testing::TempDir()) / "arccos-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Open to the unprivileged user the failure tests switch to.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        log = dir / "ArcCosBenchmark.log";
    }
    void TearDown() override
    {
        // Permissions come back before the removal, since a test may end early, by a skip or a
        // failed assertion, with the folder or log locked. Errors are ignored because the log need
        // not exist.
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
    fs::path log;
    // Starts with a stale line, so a write that added to the list instead of loading the file into
    // it would show up in the comparisons of Lines() and Count().
    platform::TTextLines logLines = LeftOver();
    static platform::TTextLines LeftOver()
    {
        platform::TTextLines lines;
        lines.Append("left over from an earlier write");
        return lines;
    }
};

TEST_F(LogEntryTest, FreshFileHoldsOneEntry)
{
    struct TCase {
        const char* word;
        const std::string& header1;
    };
    const TCase cases[] = {{BenchmarkLogWord, Header1Benchmark}, {ValidationLogWord, Header1Validation}};
    for (const TCase& c : cases) {
        // Without this the second case would append to the first case's entry. The list is not
        // reset, so it must be refilled by the write.
        fs::remove(log);
        TReportLinesFake report({"ArcCos_RTL_IA32_1\tExtended\t131", "ArcCos_QV_IA32_1\tExtended\t140"});
        WriteLogEntry(log.string(), c.word, Header, report, logLines);

        // Each line ends in CR LF, and the final lone CR LF is the empty line that closes an
        // entry.
        const std::string expected = c.header1 + "\r\n" + Header2 + "\r\n" + "ArcCos_RTL_IA32_1\tExtended\t131\r\n" +
                                     "ArcCos_QV_IA32_1\tExtended\t140\r\n" + "\r\n";
        EXPECT_EQ(ReadBytes(log), expected) << c.word;
        const platform::TStringList lines = {c.header1, Header2, "ArcCos_RTL_IA32_1\tExtended\t131",
                                             "ArcCos_QV_IA32_1\tExtended\t140", ""};
        // The caller's list ends up with the same lines as the file, without line ends, and the
        // closing empty line counts as one.
        EXPECT_EQ(logLines.Lines(), lines) << c.word;
    }
}

TEST_F(LogEntryTest, EmptyReportStillWritesTheHeaderAndTheEmptyLine)
{
    TReportLinesFake report;
    WriteLogEntry(log.string(), ValidationLogWord, Header, report, logLines);
    EXPECT_EQ(ReadBytes(log), Header1Validation + "\r\n" + Header2 + "\r\n\r\n");
}

TEST_F(LogEntryTest, SecondEntryIsAppendedAndTheFirstStaysUnchanged)
{
    TReportLinesFake report({"ArcCos_RTL_IA32_1\tDouble\t120"});
    WriteLogEntry(log.string(), BenchmarkLogWord, Header, report, logLines);
    const std::string first = ReadBytes(log);

    // The report grows between the writes, so the second entry repeats the first report line. The
    // first entry must not change with it.
    report.Append("ArcCos_PLW_IA32_1\tDouble\t118");
    TLogHeader later = Header;
    later.LongTime = "02:51:10";
    WriteLogEntry(log.string(), BenchmarkLogWord, later, report, logLines);

    const std::string second =
        "[22.12.2026 02:51:10] Running \"arccos-bench\" benchmark version 1.7.1 "
        "with compiler settings: \"-O2 -fnon-call-exceptions\".\r\n" +
        Header2 + "\r\n" + "ArcCos_RTL_IA32_1\tDouble\t120\r\n" + "ArcCos_PLW_IA32_1\tDouble\t118\r\n" + "\r\n";
    EXPECT_EQ(ReadBytes(log), first + second);
    // The first entry has 2 header lines, 1 report line and 1 empty line, which is 4; the second
    // has one more report line, which is 5.
    EXPECT_EQ(logLines.Count(), 4u + 5u);
}

TEST_F(LogEntryTest, HeaderIsReadAfterTheOldFileIsLoaded)
{
    WriteBytes(log, "old entry\r\n");
    TReportLinesFake report({"ArcCos_RTL_IA32_1\tDouble\t120"});
    platform::TStringList seenByHeader;
    // The header is passed as a callable here, and what the list holds at the moment of the call
    // shows how far the write has got.
    WriteLogEntry(
        log.string(), BenchmarkLogWord,
        [&] {
            seenByHeader = logLines.Lines();
            return Header;
        },
        report, logLines);
    // Just the old line: the file is already loaded and nothing of the new entry has been added
    // yet.
    EXPECT_EQ(seenByHeader, platform::TStringList{"old entry"});

    // A log that cannot be read fails before the header is read at all
    // (reading this file's first byte fails, for root too).
    bool headerRead = false;
    EXPECT_THROW(WriteLogEntry(
                     "/proc/self/mem", BenchmarkLogWord,
                     [&] {
                         headerRead = true;
                         return Header;
                     },
                     report, logLines),
                 platform::EInOutError);
    EXPECT_FALSE(headerRead);
}

TEST_F(LogEntryTest, ForeignFileKeepsItsBytesAndGetsCrLfLineEnds)
{
    // Latin-1 text from another tool, with LF, CR and CR LF ends, and a last
    // line without any.
    WriteBytes(log, "caf\xE9 au lait\nna\xEFve\r\xA9 1999\r\n\r\nlast");
    TReportLinesFake report({"ArcCos_HRB_IA32_1\tSingle\t77"});
    WriteLogEntry(log.string(), ValidationLogWord, Header, report, logLines);
    // LF, a lone CR and CR LF each count as one line end and come back as CR LF. The empty line
    // stays, "last" gains an end so the header starts on its own line, and the Latin-1 bytes pass
    // through without conversion.
    EXPECT_EQ(ReadBytes(log), "caf\xE9 au lait\r\nna\xEFve\r\n\xA9 1999\r\n\r\nlast\r\n" + Header1Validation + "\r\n" +
                                  Header2 + "\r\n" + "ArcCos_HRB_IA32_1\tSingle\t77\r\n\r\n");
}

TEST_F(LogEntryTest, DirectoryInPlaceOfTheFileRaisesAndStaysAsItWas)
{
    fs::create_directory(log);
    // The file inside shows that the folder was neither emptied nor swapped for a new one.
    WriteBytes(log / "inside", "kept");
    TReportLinesFake report({"ArcCos_RTL_IA32_1\tSingle\t60"});
    EXPECT_THROW(WriteLogEntry(log.string(), BenchmarkLogWord, Header, report, logLines), platform::EInOutError);
    EXPECT_TRUE(fs::is_directory(log));
    EXPECT_EQ(ReadBytes(log / "inside"), "kept");
    // Nothing left behind beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A batch run's entry outlives a log that fails it: on the stream given,
// with its header, each report line and the file named; on success nothing
// goes there. The header is the one the entry would have had, read once.
TEST_F(LogEntryTest, EntryOfAFailedWriteGoesToTheStreamGiven)
{
    TReportLinesFake report({"ArcCos_RTL_IA32_1\tSingle\t60", "ArcCos_QV_IA32_1\tSingle\t61"});
    int headerReads = 0;
    const auto readHeader = [&headerReads] {
        ++headerReads;
        return Header;
    };
    // On the stream the lines end in a plain LF, and the entry has no closing empty line.
    const std::string entry =
        Header1Benchmark + "\n" + Header2 + "\n" + "ArcCos_RTL_IA32_1\tSingle\t60\n" + "ArcCos_QV_IA32_1\tSingle\t61\n";

    std::ostringstream unsaved;
    // This success also leaves a log behind, which the first failing case has to clear away.
    WriteLogEntry(log.string(), BenchmarkLogWord, readHeader, report, logLines, &unsaved);
    EXPECT_EQ(unsaved.str(), "");

    // Failing where the file is opened (before the header is read) and
    // where it is replaced (after): a folder in its place, and a file no
    // one may write.
    struct TCase {
        const char* description;
        std::function<void()> prepare;
    };
    const TCase cases[] = {
        {"a folder in the log's place",
         [&] {
             fs::remove(log);
             fs::create_directory(log);
         }},
        {"a log no one may write",
         [&] {
             // The previous case left a folder under this name, so the removal must cope with
             // either kind.
             fs::remove_all(log);
             WriteBytes(log, "old entry\r\n");
             fs::permissions(log, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }},
    };
    for (const TCase& c : cases) {
        c.prepare();
        headerReads = 0;
        std::ostringstream stream;
        // This runs in the test's own process with its own rights, so the read-only log must be
        // refused even when the tests run as root, whom the mode bits alone would not stop.
        EXPECT_THROW(WriteLogEntry(log.string(), BenchmarkLogWord, readHeader, report, logLines, &stream),
                     platform::EInOutError)
            << c.description;
        EXPECT_EQ(stream.str(),
                  "arccos-bench: the benchmark log \"" + log.string() + "\" was not written; its new entry:\n" + entry)
            << c.description;
        // Exactly one read in both cases: when opening fails first, the header is still fetched
        // for the stream, and when the write fails later, the header already read is used again.
        EXPECT_EQ(headerReads, 1) << c.description;
    }
    fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(log), "old entry\r\n");
}

// Runs body in a child process without root's privileges, which ignore file
// permissions; returns the child's status: 0 when body raised EInOutError,
// 1 when it raised nothing, 2 for any other exception, 77 when the child
// could not give up its privileges.
int RunUnprivileged(const std::function<void()>& body)
{
    // Privileges are dropped in a child because the change cannot be undone, and the test process
    // still needs its own rights. The child leaves by _exit, so it runs none of the test program's
    // exit handlers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            const gid_t nobodyGroup = 65534;
            const uid_t nobody = 65534;
            // The order matters: groups go first, since after setuid the process no longer has the
            // right to change them.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0)
                ::_exit(77);
        }
        // Stays 1 unless a handler changes it, so a body that returns normally is reported as "no
        // error".
        int status = 1;
        try {
            body();
        } catch (const platform::EInOutError&) {
            status = 0;
        } catch (...) {
            status = 2;
        }
        ::_exit(status);
    }
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal gives -1, which matches none of
    // the child's own statuses and so fails the callers' check for 0.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(LogEntryTest, FileErrorsRaiseAndLeaveTheOldFileIntact)
{
    const std::string old = "old entry\r\nsecond line\r\n";
    struct TCase {
        const char* description;
        fs::perms dirPerms;
        fs::perms filePerms;
    };
    const fs::perms readExec = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    const fs::perms allOpen = readExec | fs::perms::owner_write;
    const fs::perms fileReadable =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    // Whoever runs the tests, the writer may write neither the folder nor the
    // file: with a writable file it would rightly write in place.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // The first case lets the log be read but not written or replaced; the second stops at reading
    // it, although the folder's owner may write there.
    const TCase cases[] = {
        {"read-only directory and file", readExec, readOnly},
        {"unreadable file", allOpen, fs::perms::none},
    };
    for (const TCase& c : cases) {
        // The folder is opened first, as the case before may have left it closed to writing, and
        // its own mode is set last, because removing and creating the log need write access.
        fs::permissions(dir, allOpen);
        fs::remove(log);
        WriteBytes(log, old);
        fs::permissions(log, c.filePerms);
        fs::permissions(dir, c.dirPerms);

        const std::string fileName = log.string();
        const int status = RunUnprivileged([&] {
            TReportLinesFake report({"ArcCos_RTL_IA32_1\tSingle\t60"});
            // The child works on a copy of the test's memory, so its list is a local one; only the
            // exit status and the files reach the parent.
            platform::TTextLines lines;
            WriteLogEntry(fileName, BenchmarkLogWord, Header, report, lines);
        });
        if (status == 77)
            GTEST_SKIP() << "cannot drop root privileges to test file permissions";
        EXPECT_EQ(status, 0) << c.description << ": 0 is EInOutError, 1 no error, 2 another error";

        // Both modes are opened again before the comparison, or the log set to no permissions
        // could not be read back.
        fs::permissions(dir, allOpen);
        fs::permissions(log, fileReadable);
        EXPECT_EQ(ReadBytes(log), old) << c.description;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << c.description;
    }
}

// Two batch runs of one script, or a batch run beside the window, append to
// the same log at the same moment: every entry of each must be there.
TEST_F(LogEntryTest, ConcurrentWritersLoseNoEntry)
{
    // Four writers with 50 entries each make 200 entries, and at 4 lines an entry the log must end
    // up with 800 lines.
    constexpr int Writers = 4;
    constexpr int EntriesEach = 50;
    const std::string fileName = log.string();
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        const pid_t pid = ::fork();
        // The alarm's signal ends a child that hangs, for instance waiting on another writer; the
        // parent then sees a child that did not exit normally and fails instead of waiting
        // forever.
        if (pid == 0) {
            ::alarm(60);
            int status = 0;
            try {
                for (int e = 0; e < EntriesEach; ++e) {
                    // The one report line carries the writer and entry numbers, from which the
                    // parent later works out what arrived.
                    TReportLinesFake report({"writer " + std::to_string(w) + " entry " + std::to_string(e)});
                    platform::TTextLines lines;
                    WriteLogEntry(fileName, BenchmarkLogWord, Header, report, lines);
                }
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed: " << status;
    }

    const platform::TStringList lines = platform::LoadLines(fileName);
    ASSERT_EQ(lines.size(), std::size_t(Writers * EntriesEach * 4));
    std::vector<int> seen(Writers * EntriesEach, 0);
    // Steps by whole entries: headers at i and i + 1, the numbered line at i + 2, the empty line
    // at i + 3. Entries mixed line by line would break this pattern.
    for (std::size_t i = 0; i < lines.size(); i += 4) {
        EXPECT_EQ(lines[i], Header1Benchmark);
        EXPECT_EQ(lines[i + 1], Header2);
        EXPECT_EQ(lines[i + 3], "");
        int w = -1, e = -1;
        ASSERT_EQ(std::sscanf(lines[i + 2].c_str(), "writer %d entry %d", &w, &e), 2) << lines[i + 2];
        // Each entry has its own slot: writer 2, entry 7 counts in slot 2 * 50 + 7 = 107. A number
        // out of range raises instead of writing past the end.
        ++seen.at(static_cast<std::size_t>(w * EntriesEach + e));
    }
    // Counts the slots that hold exactly 1, so a lost entry (0) and a doubled one (2) both lower
    // the total.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), Writers * EntriesEach);
    // Each writer's own entries in the order it wrote them.
    for (int w = 0; w < Writers; ++w) {
        // Starting at -1 makes 0 the first entry expected. Entries of other writers may stand
        // between, so only this writer's numbers must follow one another.
        int last = -1;
        for (std::size_t i = 2; i < lines.size(); i += 4) {
            int lw = -1, e = -1;
            if (std::sscanf(lines[i].c_str(), "writer %d entry %d", &lw, &e) == 2 && lw == w) {
                EXPECT_EQ(e, last + 1) << "writer " << w;
                last = e;
            }
        }
    }
    // The log is the one entry in the folder, so the writers left no helper file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A log of mode 0444 stays as it was, in a folder its writer may write.
TEST_F(LogEntryTest, ReadOnlyLogRaisesAndStaysAsItWas)
{
    // Anyone may create and rename files here, so the log's own mode is the one thing that speaks
    // against replacing it.
    fs::permissions(dir, fs::perms::all);
    const std::string old = "old entry\r\n";
    WriteBytes(log, old);
    // Under root the log is handed to the user the child switches to, so the writer owns it in
    // either case. Without root the child keeps the user who created the file.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
    }
    fs::permissions(log, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct stat before;
    ASSERT_EQ(::stat(log.c_str(), &before), 0);

    const std::string fileName = log.string();
    const int status = RunUnprivileged([&] {
        TReportLinesFake report({"ArcCos_RTL_IA32_1\tSingle\t60"});
        platform::TTextLines lines;
        WriteLogEntry(fileName, BenchmarkLogWord, Header, report, lines);
    });
    if (status == 77)
        GTEST_SKIP() << "cannot drop root privileges to test file permissions";
    EXPECT_EQ(status, 0) << "0 is EInOutError, 1 no error, 2 another error";
    EXPECT_EQ(ReadBytes(log), old);
    struct stat after;
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    // Equal bytes alone would not rule out a new file with the old content; the same inode number
    // shows it is still the old one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
