/*
 * Checks the text helpers and the two orderings of the report panel on plain lists of lines. Lines
 * are tab-separated: NthCharPos finds the tabs, PrecisionField and RuntimeField cut out the second
 * and the last field, and RuntimeFieldValue decides whether that last field is a run time. The
 * ordering tests fill a TReportLinesFake, sort it through IReportLines and compare both the
 * resulting lines and the count of exchanges that were not between neighbours. The last test
 * replays a long session, checks it against std::stable_sort and then again by block positions, so
 * a mistake in the sort key alone would not go unnoticed.
 */
#include "ReportLinesFake.h"
#include "report/ReportOrdering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// Two tabs, so the precision is the second field and the run time the last; a whole number there
// makes this a timed line.
std::string Timed(const std::string& name, const std::string& precision, const std::string& runtime)
{
    return name + "\t" + precision + "\t" + runtime;
}
// The last field begins with "MaxError", which is not a whole number. That alone makes the
// orderings treat the line as a verdict without a run time.
std::string Verdict(const std::string& name, const std::string& precision, const std::string& error)
{
    return name + "\t" + precision + "\tPassed\tMaxError : " + error;
}

TEST(NthCharPos, FindsTheNthOccurrenceBeforeTheLastCharacter)
{
    // Positions count from 1: in "a\tb\tc" the first tab is at index 1, so the expected position
    // is 2. The answer is -1 when n is below 1, when there are too few occurrences, or when the
    // one asked for is the very last character.
    struct TCase {
        std::string text;
        char ch;
        int n;
        int position;
    };
    const TCase cases[] = {
        {"a\tb\tc", '\t', 1, 2},  {"a\tb\tc", '\t', 2, 4},   {"a\tb\tc", '\t', 3, -1},
        {"a\tb", '\t', 2, -1},    // one tab, the second asked for
        {"a\tb\t", '\t', 2, -1},  // the second tab is the last character
        {"a\t", '\t', 1, -1},     {"\t", '\t', 1, -1},       {"", '\t', 1, -1},
        {"a\tb\tc", '\t', 0, -1}, {"a\tb\tc", '\t', -1, -1}, {"\t\tx", '\t', 2, 2},
        {"\t\t", '\t', 1, 1},     {"x-y-z", '-', 2, 4},      {"abc", '\t', 1, -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NthCharPos(c.text, c.ch, c.n), c.position) << "\"" << c.text << "\" n=" << c.n;
}

// The precision needs a second tab with something after it, so "name\tDouble\t" has none. The run
// time is whatever follows the last tab, and the whole line when there is no tab.
TEST(ReportFields, PrecisionIsTheSecondFieldAndRuntimeTheLast)
{
    struct TCase {
        std::string line;
        std::string precision;
        std::string runtime;
    };
    const TCase cases[] = {
        {"ArcCos_PLW_IA32_1\tDouble\t153", "Double", "153"},
        {"ArcCos_QV_IA32_1\tSingle\tPassed\tMaxError : 8.742E-0008", "Single", "MaxError : 8.742E-0008"},
        {"name\tDouble", "", "Double"},
        {"name\t\t12", "", "12"},
        {"name\tDouble\t", "", ""},
        {"no tab at all", "", "no tab at all"},
        {"", "", ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PrecisionField(c.line), c.precision) << c.line;
        EXPECT_EQ(RuntimeField(c.line), c.runtime) << c.line;
    }
}

TEST(ReportFields, OnlyAWholeNumberIsARuntime)
{
    // Accepted are digits with an optional leading minus, and nothing around them. For refused
    // fields the value column is not compared.
    struct TCase {
        std::string field;
        bool isNumber;
        double value;
    };
    const TCase cases[] = {
        {"123", true, 123},
        {"0", true, 0},
        {"007", true, 7},
        {"-3", true, -3},
        {"123456789", true, 123456789},
        {"", false, 0},
        {"-", false, 0},
        {"+5", false, 0},
        {"MaxError : 1.0E-0019", false, 0},
        {"1.0E-0019", false, 0},
        {"1.5", false, 0},
        {"1,5", false, 0},
        {"1E5", false, 0},
        {" 12", false, 0},
        {"12 ", false, 0},
        {"0x10", false, 0},
        {"INF", false, 0},
        {"NAN", false, 0},
        {"Passed", false, 0},
    };
    for (const TCase& c : cases) {
        const std::optional<double> value = RuntimeFieldValue(c.field);
        // An assertion, so the first field judged wrongly ends the test.
        ASSERT_EQ(value.has_value(), c.isNumber) << "\"" << c.field << "\"";
        if (value) {
            EXPECT_EQ(*value, c.value) << c.field;
        }
    }
}

enum class TOrdering { Precision, Runtime, Both };

struct TOrderingCase {
    const char* description;
    TOrdering ordering;
    TLines before;
    TLines after;
};

void Apply(TOrdering ordering, IReportLines& report)
{
    // The precision ordering has to come first, because the run time ordering moves lines only
    // among neighbours of equal precision. With Single 40, Double 30, Single 20 the reverse order
    // would find nothing to swap by time and end with Single 40 before Single 20.
    if (ordering != TOrdering::Runtime)
        SortReportByPrecision(report);
    if (ordering != TOrdering::Precision)
        SortReportByRuntime(report);
}

TEST(ReportOrdering, OrdersTheCases)
{
    // The case of both orderings, traced: by precision the lines become v2 e1 e2, d1, v1 s1 s2; by
    // run time each block is then ordered on its own, giving e2 e1 v2, d1, s2 s1 v1.
    const TOrderingCase cases[] = {
        {"empty report", TOrdering::Both, {}, {}},
        {"one line", TOrdering::Both, {Timed("a", "Single", "5")}, {Timed("a", "Single", "5")}},
        {"one validation line",
         TOrdering::Both,
         {Verdict("a", "Double", "1.0E-0019")},
         {Verdict("a", "Double", "1.0E-0019")}},
        {"Single, Extended, Double",
         TOrdering::Precision,
         {Timed("s", "Single", "1"), Timed("e", "Extended", "2"), Timed("d", "Double", "3")},
         {Timed("e", "Extended", "2"), Timed("d", "Double", "3"), Timed("s", "Single", "1")}},
        {"same precision keeps its order",
         TOrdering::Precision,
         {Timed("s1", "Single", "9"), Timed("d1", "Double", "8"), Timed("s2", "Single", "1"),
          Timed("d2", "Double", "2")},
         {Timed("d1", "Double", "8"), Timed("d2", "Double", "2"), Timed("s1", "Single", "9"),
          Timed("s2", "Single", "1")}},
        {"another word stays, either side ordered on its own",
         TOrdering::Precision,
         {Timed("s1", "Single", "1"), Timed("e1", "Extended", "1"), Timed("o", "Quad", "1"), Timed("s2", "Single", "1"),
          Timed("d2", "Double", "1")},
         {Timed("e1", "Extended", "1"), Timed("s1", "Single", "1"), Timed("o", "Quad", "1"), Timed("d2", "Double", "1"),
          Timed("s2", "Single", "1")}},
        {"words compare case-sensitively",
         TOrdering::Precision,
         {Timed("s", "Single", "1"), Timed("x", "extended", "1")},
         {Timed("s", "Single", "1"), Timed("x", "extended", "1")}},
        {"a line with one tab has no precision",
         TOrdering::Precision,
         {"s\tSingle\t1", "one\ttab", "e\tExtended\t1"},
         {"s\tSingle\t1", "one\ttab", "e\tExtended\t1"}},
        {"30, 10, 20",
         TOrdering::Runtime,
         {Timed("a", "Double", "30"), Timed("b", "Double", "10"), Timed("c", "Double", "20")},
         {Timed("b", "Double", "10"), Timed("c", "Double", "20"), Timed("a", "Double", "30")}},
        {"equal run times keep their order",
         TOrdering::Runtime,
         {Timed("a", "Double", "20"), Timed("b", "Double", "10"), Timed("c", "Double", "20")},
         {Timed("b", "Double", "10"), Timed("a", "Double", "20"), Timed("c", "Double", "20")}},
        {"numbers, not texts",
         TOrdering::Runtime,
         {Timed("a", "Single", "100"), Timed("b", "Single", "99"), Timed("c", "Single", "9")},
         {Timed("c", "Single", "9"), Timed("b", "Single", "99"), Timed("a", "Single", "100")}},
        {"Single before a faster Double stays",
         TOrdering::Runtime,
         {Timed("s", "Single", "30"), Timed("d", "Double", "10")},
         {Timed("s", "Single", "30"), Timed("d", "Double", "10")}},
        {"empty precision fields count as equal", TOrdering::Runtime, {"a\t30", "b\t10"}, {"b\t10", "a\t30"}},
        {"validation lines go after the timed lines, in their order",
         TOrdering::Runtime,
         {Verdict("v1", "Single", "8.742E-0008"), Timed("a", "Single", "30"), Verdict("v2", "Single", "1.0E-0019"),
          Timed("b", "Single", "10")},
         {Timed("b", "Single", "10"), Timed("a", "Single", "30"), Verdict("v1", "Single", "8.742E-0008"),
          Verdict("v2", "Single", "1.0E-0019")}},
        {"a validation line of another precision is a border",
         TOrdering::Runtime,
         {Timed("a", "Single", "30"), Verdict("v", "Double", "0.000E+0000"), Timed("b", "Single", "10")},
         {Timed("a", "Single", "30"), Verdict("v", "Double", "0.000E+0000"), Timed("b", "Single", "10")}},
        {"both: blocks by precision, fastest first, verdicts last",
         TOrdering::Both,
         {Verdict("v1", "Single", "1"), Timed("s1", "Single", "40"), Timed("d1", "Double", "30"),
          Verdict("v2", "Extended", "1"), Timed("e1", "Extended", "50"), Timed("s2", "Single", "20"),
          Timed("e2", "Extended", "10")},
         {Timed("e2", "Extended", "10"), Timed("e1", "Extended", "50"), Verdict("v2", "Extended", "1"),
          Timed("d1", "Double", "30"), Timed("s2", "Single", "20"), Timed("s1", "Single", "40"),
          Verdict("v1", "Single", "1")}},
    };
    for (const TOrderingCase& c : cases) {
        TReportLinesFake report(c.before);
        Apply(c.ordering, report);
        EXPECT_EQ(report.lines, c.after) << c.description;
        // Equal lines alone would not show an exchange across a distance, so the fake's counter is
        // checked too.
        EXPECT_EQ(report.farExchanges, 0) << c.description;
    }
}

// Validate All first (36 verdict lines), then two Benchmark Alls, ranking
// after every run as Benchmark All does. The result must equal a stable sort
// by precision, then timed lines by run time before the verdict lines.
TEST(ReportOrdering, BenchmarkAllAfterValidateAll)
{
    // The reverse of the sorted order, so the blocks really have to move. The index 2 - block
    // further down relies on it.
    const char* const precisions[] = {"Single", "Double", "Extended"};
    const char* const variants[] = {"ArcCos_RTL_IA32_1", "ArcCos_QV_IA32_1", "ArcCos_HRB_IA32_1", "ArcCos_PLW_IA32_1"};
    TReportLinesFake report;
    TLines appended;  // every line in the order it was added
    auto append = [&](const std::string& line) {
        report.Append(line);
        appended.push_back(line);
    };
    // Twelve verdicts for each precision, in one run: Single at 0 to 11 of appended, Double at 12
    // to 23, Extended at 24 to 35.
    for (const char* precision : precisions)
        for (const char* variant : variants)
            for (const char* error : {"1.084E-0019", "2.168E-0019", "0.000E+0000"})
                append(Verdict(variant, precision, error));

    // Run times with ties and numbers of different widths.
    const int runtimes[] = {153, 152, 99,  153, 1200, 87, 87,  310, 5, 0, 42, 101,
                            150, 9,   153, 88,  1199, 86, 300, 310, 6, 1, 40, 100};
    // Runs on across both commands: 2 x 3 x 4 steps use up the 24 run times.
    int run = 0;
    for (int command = 0; command < 2; ++command)
        for (const char* precision : precisions)
            for (const char* variant : variants) {
                append(Timed(variant, precision, std::to_string(runtimes[run++])));
                // Only the new last line is out of place after the first round. A line equal in
                // rank to earlier ones stops behind them, which is why ranking after every run can
                // match one stable sort of everything.
                SortReportByPrecision(report);
                SortReportByRuntime(report);
            }

    // False sorts before true, so a timed Double 87 gives (1, false, 87) and precedes a Double
    // verdict with (1, true, 0). Verdicts of one precision share a key.
    auto key = [](const std::string& line) {
        const std::string precision = PrecisionField(line);
        const int rank = precision == "Extended" ? 0 : precision == "Double" ? 1 : 2;
        const std::optional<double> runtime = RuntimeFieldValue(RuntimeField(line));
        return std::make_tuple(rank, !runtime.has_value(), runtime.value_or(0));
    };
    TLines expected = appended;
    // Stability matters: tied run times and verdicts must stay in the order they were added.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    EXPECT_EQ(report.lines, expected);
    EXPECT_EQ(report.farExchanges, 0);

    // And in plain words: an Extended, a Double and a Single block, each its
    // 8 timed lines ascending and then its 12 verdicts in their first order.
    ASSERT_EQ(report.lines.size(), 60u);
    for (int block = 0; block < 3; ++block) {
        const std::string precision = precisions[2 - block];
        // Below every run time used, 0 included, and reset because each block starts its times
        // afresh.
        double last = -1;
        for (int i = 0; i < 20; ++i) {
            const std::string& line = report.lines[static_cast<std::size_t>(block * 20 + i)];
            EXPECT_EQ(PrecisionField(line), precision) << line;
            const std::optional<double> runtime = RuntimeFieldValue(RuntimeField(line));
            // The first 8 of a block's 20 lines are timed, the other 12 verdicts.
            EXPECT_EQ(runtime.has_value(), i < 8) << line;
            if (runtime) {
                EXPECT_GE(*runtime, last) << line;
                last = *runtime;
            }
        }
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(report.lines[static_cast<std::size_t>(block * 20 + 8 + i)],
                      appended[static_cast<std::size_t>((2 - block) * 12 + i)]);
    }
}

}  // namespace
