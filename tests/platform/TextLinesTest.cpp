/*
 * Checks lines held in memory as CRLF-ended bytes, with SplitLines of the same input as the
 * yardstick. A table feeds Assign mixed line ends and compares its bytes, lines and count; the
 * tests after it append to what Assign took over. No file is read or written.
 */
#include "platform/TextFile.h"
#include "platform/TextLines.h"

#include <gtest/gtest.h>

namespace {

// The bytes of a file, taken over as lines: the same lines as LoadLines
// reads, held as the bytes SaveLines would write.
TEST(TextLinesTest, AssignReadsTheLinesOfAnyLineEnds)
{
    struct TCase {
        std::string bytes;
        std::string held;
        // What Assign returns: the length up to the first line end that is not CRLF, or of the
        // whole input. "one\r\ntwo\rthree" gives 3 + 2 + 3 = 8; the lone CR is not counted, though
        // the held bytes have a CR there too.
        std::size_t kept;
    };
    const TCase cases[] = {
        {"", "", 0},
        {"one\r\ntwo\r\n", "one\r\ntwo\r\n", 10},
        {"one\r\n\r\n", "one\r\n\r\n", 7},
        {"last without end", "last without end\r\n", 16},
        {"one\ntwo\n", "one\r\ntwo\r\n", 3},
        {"one\r\ntwo\rthree", "one\r\ntwo\r\nthree\r\n", 8},
        {"\r\r\n\n", "\r\n\r\n\r\n", 0},
        {"caf\xE9\r\n\xA9\n", "caf\xE9\r\n\xA9\r\n", 7},
    };
    for (const TCase& c : cases) {
        platform::TTextLines text;
        // Assign has to replace this line, not add to it.
        text.Append("left over");
        EXPECT_EQ(text.Assign(std::string(c.bytes)), c.kept) << c.bytes;
        EXPECT_EQ(text.Bytes(), c.held) << c.bytes;
        EXPECT_EQ(text.Lines(), platform::SplitLines(c.bytes)) << c.bytes;
        EXPECT_EQ(text.Count(), platform::SplitLines(c.bytes).size()) << c.bytes;
    }
}

TEST(TextLinesTest, AppendedLinesEndInCrLfAndClearEmpties)
{
    platform::TTextLines text;
    text.Assign("old\r\n");
    text.Append("new\tline");
    text.Append("");
    EXPECT_EQ(text.Bytes(), "old\r\nnew\tline\r\n\r\n");
    EXPECT_EQ(text.Lines(), (platform::TStringList{"old", "new\tline", ""}));
    EXPECT_EQ(text.Count(), 3u);
    text.Clear();
    EXPECT_EQ(text.Count(), 0u);
    // Clear also gives the memory back: a plain clear() of a std::string usually keeps its
    // capacity.
    EXPECT_EQ(text.Bytes().capacity(), std::string().capacity());
}

// The room reserved for an entry stays, so that appending it copies nothing.
TEST(TextLinesTest, AssignKeepsTheRoomOfTheBytes)
{
    for (const std::string& bytes : {std::string(1000, 'x') + "\r\n", std::string(1000, 'x') + "\n"}) {
        std::string read = bytes;
        read.reserve(bytes.size() + 500);
        platform::TTextLines text;
        text.Assign(std::move(read));
        const char* const before = text.Bytes().data();
        for (int i = 0; i < 40; ++i)
            text.Append("ArcCos_QV_IA32_1\tSingle");
        EXPECT_EQ(text.Bytes().data(), before);
    }
}

}  // namespace
