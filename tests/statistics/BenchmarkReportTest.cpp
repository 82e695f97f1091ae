// The report, its table, the JSON and the CSV, on planted repetitions.
#include "statistics/BenchmarkCsv.h"
#include "statistics/BenchmarkJson.h"
#include "statistics/BenchmarkReport.h"
#include "statistics/BenchmarkReporters.h"

#include "MarkdownCells.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

TBenchmarkRow NamedRow(const std::string& name, TPrecision precision)
{
    return {name, precision, [] {}, [](TBenchmarkMode, std::uint32_t) {}, {}};
}

TItemResult Planted(std::size_t row, TBenchmarkMode mode, std::vector<double> ns)
{
    TItemResult r;
    r.Item = {row, mode};
    r.Passes = 10;
    for (double x : ns)
        r.Repetitions.push_back({70, x, x + 1});
    return r;
}

// A result whose routine failed, as MeasureRoundRobin leaves it; with
// `strayRepetitions` those it took before failing are left in, which no
// figure may count.
struct TFailure {
    std::size_t Result;
    std::string Message;
    bool StrayRepetitions = false;
};

// Two Double rows and one Single row in both modes, at a 2 GHz counter and a
// 4 GHz core: the cycles are the core's.
TBenchmarkReport PlantedReport(const std::vector<TFailure>& failures = {})
{
    std::vector<TBenchmarkRow> rows = {NamedRow("Slow", TPrecision::Double), NamedRow("Fast", TPrecision::Double),
                                       NamedRow("Lone", TPrecision::Single)};
    std::vector<TItemResult> results = {
        Planted(0, TBenchmarkMode::Throughput, {30, 31, 29, 30.5, 29.5}),
        Planted(0, TBenchmarkMode::Latency, {40, 41, 39, 40.5, 39.5}),
        Planted(1, TBenchmarkMode::Throughput, {20, 21, 19, 20.5, 19.5}),
        // Interleaved with Slow's latency: the U test cannot tell them apart.
        Planted(1, TBenchmarkMode::Latency, {39.8, 40.2, 39.2, 40.7, 39.6}),
        Planted(2, TBenchmarkMode::Throughput, {10, 10, 10, 10, 10}),
        Planted(2, TBenchmarkMode::Latency, {12, 12, 12, 12, 12}),
    };
    for (const TFailure& failure : failures) {
        results[failure.Result].Error = failure.Message;
        if (!failure.StrayRepetitions)
            results[failure.Result].Repetitions.clear();
    }
    return MakeBenchmarkReport(std::move(rows), std::move(results), 5, 0.25, 2e9, {4e9});
}

const char* const Message =
    "routine Fast (Double) failed in the benchmark: it changed the x87 control word from "
    "0x1332 to 0x1F32";

TEST(BenchmarkReportTest, RanksWithinPrecisionAndMode)
{
    const TBenchmarkReport report = PlantedReport();
    ASSERT_EQ(report.Ranks.size(), 6u);
    EXPECT_EQ(report.Ranks[0].Rank, 2);  // Slow throughput, behind Fast
    EXPECT_FALSE(report.Ranks[0].Tied);
    EXPECT_EQ(report.Ranks[2].Rank, 1);
    EXPECT_EQ(report.Ranks[1].Rank, 1);  // Slow and Fast latency share
    EXPECT_TRUE(report.Ranks[1].Tied);
    EXPECT_EQ(report.Ranks[3].Rank, 1);
    EXPECT_TRUE(report.Ranks[3].Tied);
    EXPECT_EQ(report.Ranks[4].Rank, 1);  // Single alone in its group
    EXPECT_EQ(report.Ranks[5].Rank, 1);
    EXPECT_DOUBLE_EQ(report.RealNs[0].Median, 30);
    EXPECT_DOUBLE_EQ(report.CpuNs[0].Median, 31);
    EXPECT_EQ(BenchmarkName(report, 3), "Fast/Double/latency");
    EXPECT_DOUBLE_EQ(CyclesPerCall(report, 30), 120);
}

// A failed result has no figures and no rank; the others of its group rank
// among themselves as if it were not there, and the U test's verdict is
// theirs. Results: 0 Slow throughput, 1 Slow latency, 2 Fast throughput,
// 3 Fast latency, 4 Lone throughput, 5 Lone latency.
TEST(BenchmarkReportTest, FailedResultsTakeNoRankAndTheOthersRankAmongThemselves)
{
    const struct {
        const char* Name;
        std::vector<TFailure> Failures;
        TRank Expected[6];  // rank 0: failed
    } cases[] = {
        {"none", {}, {{2, false}, {1, true}, {1, false}, {1, true}, {1, false}, {1, false}}},
        // Slow throughput was behind Fast: first now.
        {"Fast throughput", {{2, Message}}, {{1, false}, {1, true}, {0, false}, {1, true}, {1, false}, {1, false}}},
        // Slow latency shared its rank with Fast: alone now.
        {"Slow latency", {{1, Message}}, {{2, false}, {0, false}, {1, false}, {1, false}, {1, false}, {1, false}}},
        {"Slow latency, its repetitions left in",
         {{1, Message, true}},
         {{2, false}, {0, false}, {1, false}, {1, false}, {1, false}, {1, false}}},
        // A group with no row left.
        {"Lone throughput", {{4, Message}}, {{2, false}, {1, true}, {1, false}, {1, true}, {0, false}, {1, false}}},
        {"every Double row",
         {{0, Message}, {1, Message}, {2, Message, true}, {3, Message}},
         {{0, false}, {0, false}, {0, false}, {0, false}, {1, false}, {1, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBenchmarkReport report = PlantedReport(c.Failures);
        ASSERT_EQ(report.Ranks.size(), 6u);
        // Five repetitions each of the rows that ran: the test decides.
        EXPECT_TRUE(report.RanksTested);
        EXPECT_EQ(AnyResultFailed(report), !c.Failures.empty());
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(report.Ranks[i].Rank, c.Expected[i].Rank);
            EXPECT_EQ(report.Ranks[i].Tied, c.Expected[i].Tied);
            const bool failed = c.Expected[i].Rank == 0;
            EXPECT_EQ(report.Results[i].Failed(), failed);
            // The figures of a failed result are of no sample; the others'
            // as their repetitions give them.
            for (const TSampleStatistics* s : {&report.RealNs[i], &report.CpuNs[i]}) {
                EXPECT_EQ(s->Count, failed ? 0 : 5);
                EXPECT_TRUE(std::isfinite(s->Median) && std::isfinite(s->Cv));
                if (failed) {
                    EXPECT_EQ(s->Median, 0);
                }
            }
        }
    }
    EXPECT_DOUBLE_EQ(PlantedReport({{2, Message}}).RealNs[0].Median, 30);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(BenchmarkReportTest, TableSaysWhatIsMeasuredAndHoldsEveryRow)
{
    std::ostringstream out;
    WriteBenchmarkTable(out, PlantedReport());
    const std::string text = out.str();
    for (const char* phrase : {"4000.0 MHz", "dependent integer adds", "time-stamp counter 2000.0 MHz", "5 repetitions",
                               "round robin", "ranks by the U test"})
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
    // The explanation is --help's: the header is two lines without a
    // context, four with one, each a line of its own before the table.
    EXPECT_EQ(text.find("throughput:"), std::string::npos);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3].rfind("routine ", 0), 0u) << lines[3];
    TBenchmarkContext context;
    context.Processor = "Planted CPU";
    context.LoadAvg = {0.5, 0.25, 0.125};
    context.NumCpus = 4;
    std::ostringstream withContext;
    WriteBenchmarkTable(withContext, PlantedReport(), context);
    const std::vector<std::string> four = Lines(withContext.str());
    ASSERT_GE(four.size(), 5u);
    EXPECT_EQ(four[0], "processor: Planted CPU");
    EXPECT_EQ(four[2], "load average: 0.50 0.25 0.12, 4 processors");
    EXPECT_EQ(four[4], "");
    for (const char* phrase : {"throughput", "latency", "Mann-Whitney", "1332h", "\"*\" marks"})
        EXPECT_NE(BenchmarkExplanation().find(phrase), std::string::npos) << phrase;

    // Single first, then Double; within each, throughput, then latency,
    // fastest first; a tie marked.
    std::vector<std::string> rows;
    for (const std::string& line : Lines(text))
        if (line.rfind("Slow ", 0) == 0 || line.rfind("Fast ", 0) == 0 || line.rfind("Lone ", 0) == 0)
            rows.push_back(line);
    ASSERT_EQ(rows.size(), 6u);
    const char* expected[] = {"Lone throughput", "Lone latency", "Fast throughput",
                              "Slow throughput", "Fast latency", "Slow latency"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = std::string(expected[i]).substr(0, 4);
        const std::string mode = std::string(expected[i]).substr(5);
        EXPECT_EQ(rows[i].substr(0, 4), name) << rows[i];
        EXPECT_NE(rows[i].find(mode), std::string::npos) << rows[i];
    }
    // Slow throughput: median 30, min 29, max 31, cv sqrt(0.625)/30, 120 core cycles, rank 2.
    EXPECT_TRUE(rows[3].ends_with("30.000    29.000    31.000   2.64       120.0    2")) << rows[3];
    EXPECT_EQ(rows[4].back(), '=');
    EXPECT_EQ(rows[5].back(), '=');
}

// A failed row stays in its group, after the rows that ran, "failed" for
// its median and "-" for every other figure; its message follows the table,
// a line per failed row in the table's order. Without a failure the table
// has neither.
// A routine's name with control characters is shown escaped in the table
// and below it, so that each row stays one line; the JSON keeps the name.
TEST(BenchmarkReportTest, ControlCharactersInANameAreShownEscaped)
{
    TBenchmarkReport report = PlantedReport({{3, "it crashed"}});
    report.Rows[1].Routine = "Fa\nst\x07";
    std::ostringstream out;
    WriteBenchmarkTable(out, report);
    const std::string text = out.str();
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    EXPECT_NE(text.find("\nFa\\nst\\x07         Double    throughput"), std::string::npos) << text;
    EXPECT_NE(text.find("\nFa\\nst\\x07 Double latency failed: it crashed\n"), std::string::npos) << text;
    for (const std::string& line : Lines(text))
        EXPECT_NE(line.rfind("st", 0), 0u) << line;
    std::ostringstream json;
    WriteBenchmarkJson(json, TBenchmarkContext{}, report);
    EXPECT_NE(json.str().find("Fa\\nst\\u0007"), std::string::npos);
}

TEST(BenchmarkReportTest, TableShowsAFailedRowInItsGroupAndItsMessageBelow)
{
    const std::string other = "routine Lone (Single) failed in the benchmark: its worker process died by signal 11";
    const struct {
        const char* Name;
        std::vector<TFailure> Failures;
        std::vector<std::string> Rows;  // the table's rows, without the header
        std::vector<std::string> Below;
    } cases[] = {
        {"none",
         {},
         {"Lone               Single    throughput    10.000    10.000    10.000   0.00        40.0    1", "",
          "Lone               Single    latency       12.000    12.000    12.000   0.00        48.0    1", "",
          "Fast               Double    throughput    20.000    19.000    21.000   3.95        80.0    1",
          "Slow               Double    throughput    30.000    29.000    31.000   2.64       120.0    2", "",
          "Fast               Double    latency       39.800    39.200    40.700   1.44       159.2    1=",
          "Slow               Double    latency       40.000    39.000    41.000   1.98       160.0    1="},
         {}},
        // Lone latency's repetitions left in: still no figure of them.
        {"Fast throughput and Lone latency",
         {{2, Message}, {5, other, true}},
         {"Lone               Single    throughput    10.000    10.000    10.000   0.00        40.0    1", "",
          "Lone               Single    latency       failed         -         -      -           -    -", "",
          "Slow               Double    throughput    30.000    29.000    31.000   2.64       120.0    1",
          "Fast               Double    throughput    failed         -         -      -           -    -", "",
          "Fast               Double    latency       39.800    39.200    40.700   1.44       159.2    1=",
          "Slow               Double    latency       40.000    39.000    41.000   1.98       160.0    1="},
         {"Lone Single latency failed: " + other, "Fast Double throughput failed: " + std::string(Message)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ostringstream out;
        WriteBenchmarkTable(out, PlantedReport(c.Failures));
        const std::vector<std::string> lines = Lines(out.str());
        std::size_t header = 0;
        while (header < lines.size() && lines[header].rfind("routine ", 0) != 0)
            ++header;
        ASSERT_LT(header + c.Rows.size(), lines.size() + 1);
        const std::vector<std::string> rows(lines.begin() + header + 1, lines.begin() + header + 1 + c.Rows.size());
        EXPECT_EQ(rows, c.Rows);
        std::vector<std::string> below(lines.begin() + header + 1 + c.Rows.size(), lines.end());
        if (!c.Below.empty()) {
            ASSERT_FALSE(below.empty());
            EXPECT_EQ(below.front(), "");
            below.erase(below.begin());
        }
        EXPECT_EQ(below, c.Below);
    }
}

// The Markdown of --markdown: the text table's header lines as a list, its
// rows in its order with its figures and marks, its failures below; a
// name's "|" and "*" escaped so that they neither split a cell nor make
// emphasis. Every row has the header's count of cells.
TEST(BenchmarkReportTest, MarkdownHasTheTextTablesRowsAndMarks)
{
    const std::string head =
        "- core clock: 4000.0 MHz, by a chain of dependent integer adds (time-stamp counter "
        "2000.0 MHz)\n";
    const std::string repetitions =
        "- 5 repetitions of about 0.250 s per row and mode, round robin; ranks by the U "
        "test\n\n"
        "| routine | precision | mode | median | min | max | cv % | core cycles | rank |\n"
        "| :--- | :--- | :--- | ---: | ---: | ---: | ---: | ---: | ---: |\n";
    const struct {
        const char* Name;
        std::vector<TFailure> Failures;
        std::string SlowName;
        std::vector<std::size_t> Lost;  // results with a repetition that lost the processor
        std::string Expected;
        int LoneLanes = 1;
    } cases[] = {
        {"none",
         {},
         "Slow",
         {},
         head + repetitions +
             "| Lone | Single | throughput | 10.000 | 10.000 | 10.000 | 0.00 | 40.0 | 1 |\n"
             "| Lone | Single | latency | 12.000 | 12.000 | 12.000 | 0.00 | 48.0 | 1 |\n"
             "| Fast | Double | throughput | 20.000 | 19.000 | 21.000 | 3.95 | 80.0 | 1 |\n"
             "| Slow | Double | throughput | 30.000 | 29.000 | 31.000 | 2.64 | 120.0 | 2 |\n"
             "| Fast | Double | latency | 39.800 | 39.200 | 40.700 | 1.44 | 159.2 | 1= |\n"
             "| Slow | Double | latency | 40.000 | 39.000 | 41.000 | 1.98 | 160.0 | 1= |\n"},
        {"failed, lost, a pipe in a name",
         {{2, Message}},
         "Sl|ow*",
         {4, 1},
         "- warning: 2 of 25 repetitions lost the processor to another process (rows marked \\*): their times count "
         "some of its time\n" +
             head + repetitions +
             "| Lone | Single | throughput | 10.000 | 10.000 | 10.000 | 0.00 | 40.0 | 1 \\* |\n"
             "| Lone | Single | latency | 12.000 | 12.000 | 12.000 | 0.00 | 48.0 | 1 |\n"
             "| Sl\\|ow\\* | Double | throughput | 30.000 | 29.000 | 31.000 | 2.64 | 120.0 | 1 |\n"
             "| Fast | Double | throughput | failed | - | - | - | - | - |\n"
             "| Fast | Double | latency | 39.800 | 39.200 | 40.700 | 1.44 | 159.2 | 1= |\n"
             "| Sl\\|ow\\* | Double | latency | 40.000 | 39.000 | 41.000 | 1.98 | 160.0 | 1= \\* |\n"
             "\n"
             "- Fast Double throughput failed: " +
             Message + "\n"},
        {"a vector function",
         {},
         "Slow",
         {},
         head + "- 5 repetitions of about 0.250 s per row and mode, round robin; ranks by the U test\n\n"
                "| routine | precision | mode | lanes | median | min | max | cv % | core cycles | rank |\n"
                "| :--- | :--- | :--- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n"
                "| Lone | Single | throughput | 8 | 10.000 | 10.000 | 10.000 | 0.00 | 40.0 | 1 |\n"
                "| Lone | Single | latency | 8 | 12.000 | 12.000 | 12.000 | 0.00 | 48.0 | 1 |\n"
                "| Fast | Double | throughput | 1 | 20.000 | 19.000 | 21.000 | 3.95 | 80.0 | 1 |\n"
                "| Slow | Double | throughput | 1 | 30.000 | 29.000 | 31.000 | 2.64 | 120.0 | 2 |\n"
                "| Fast | Double | latency | 1 | 39.800 | 39.200 | 40.700 | 1.44 | 159.2 | 1= |\n"
                "| Slow | Double | latency | 1 | 40.000 | 39.000 | 41.000 | 1.98 | 160.0 | 1= |\n"
                "\n"
                "lanes: the arguments one call of a vector function takes; its throughput is in ns per element "
                "(independent calls over arrays), its latency in ns per call (each call's lanes waiting for the "
                "previous result)\n",
         8},
    };
    const TBenchmarkReporters reporters = BenchmarkReporters();
    const auto entry =
        std::find_if(reporters.begin(), reporters.end(), [](const auto& e) { return e.Option == "--markdown"; });
    ASSERT_NE(entry, reporters.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBenchmarkReport report = PlantedReport(c.Failures);
        report.Rows[0].Routine = c.SlowName;
        report.Rows[2].Lanes = c.LoneLanes;
        for (const std::size_t lost : c.Lost)
            report.Results[lost].Repetitions[2].InvoluntarySwitches = 1;
        const std::string markdown = platform::Report(*entry->Make("out.md"), TBenchmarkContext{}, report);
        EXPECT_EQ(markdown, c.Expected);
        std::size_t tableLines = 0;
        for (const std::string& line : Lines(markdown))
            if (line.rfind("|", 0) == 0) {
                ++tableLines;
                EXPECT_EQ(MarkdownCells(line).size(), c.LoneLanes > 1 ? 10u : 9u) << line;
            }
        EXPECT_EQ(tableLines, 2 + report.Results.size());
    }
}

// With three repetitions the U test can never tell rows apart, and one
// repetition has no spread: the table says so instead of ranking on noise
// or printing a cv of 0, and the JSON carries no aggregates.
TEST(BenchmarkReportTest, FewRepetitionsAreSaidAndOneHasNoSpread)
{
    for (const int repetitions : {1, 3}) {
        SCOPED_TRACE(repetitions);
        std::vector<TBenchmarkRow> rows = {NamedRow("Slow", TPrecision::Double), NamedRow("Fast", TPrecision::Double)};
        const std::vector<double> slow = {30, 31, 29}, fast = {20, 21, 19};
        std::vector<TItemResult> results = {
            Planted(0, TBenchmarkMode::Throughput, std::vector<double>(slow.begin(), slow.begin() + repetitions)),
            Planted(1, TBenchmarkMode::Throughput, std::vector<double>(fast.begin(), fast.begin() + repetitions)),
        };
        const TBenchmarkReport report =
            MakeBenchmarkReport(std::move(rows), std::move(results), repetitions, 0.25, 2e9, {4e9});
        EXPECT_FALSE(report.RanksTested);
        EXPECT_EQ(report.Ranks[1].Rank, 1);
        EXPECT_EQ(report.Ranks[0].Rank, 2);
        std::ostringstream table;
        WriteBenchmarkTable(table, report);
        EXPECT_NE(table.str().find("by median alone"), std::string::npos);
        EXPECT_NE(table.str().find("--repetitions 4 or more"), std::string::npos);
        std::string slowLine;
        for (const std::string& line : Lines(table.str()))
            if (line.rfind("Slow ", 0) == 0)
                slowLine = line;
        // The cv column: "-" for one repetition, a number for three.
        EXPECT_EQ(slowLine.find("   - ") != std::string::npos, repetitions == 1) << slowLine;

        std::ostringstream json;
        WriteBenchmarkJson(json, TBenchmarkContext{}, report);
        EXPECT_EQ(json.str().find("_stddev") == std::string::npos, repetitions == 1) << json.str();
        EXPECT_EQ(json.str().find("\"aggregate\"") == std::string::npos, repetitions == 1);
    }
}

// Whether a repetition lost the processor, from getrusage's count and the
// two clocks as the measurement reads them.
TEST(BenchmarkReportTest, ARepetitionLostTheProcessorBySwitchOrByCpuTime)
{
    const struct {
        std::uint64_t Switches;
        double CpuNs, RealNs;
        bool Lost;
    } cases[] = {
        {0, 10.0, 10.0, false}, {0, 9.8, 10.0, false},  {0, 9.6, 10.0, true},
        {1, 10.0, 10.0, true},  {0, 10.1, 10.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LostProcessor(c.Switches, c.CpuNs, c.RealNs), c.Lost) << c.Switches << " " << c.CpuNs;
}

// Repetitions that lost the processor mark their rows and open the table
// with a warning, and the JSON says it of each; so does a load average above
// the processors left free, which marks no row.
TEST(BenchmarkReportTest, LostRepetitionsAndLoadAreWarnedOfFirst)
{
    TBenchmarkReport report = PlantedReport();
    report.Results[0].Repetitions[3].InvoluntarySwitches = 2;  // Slow throughput
    report.Results[5].Repetitions[0].CpuNsPerCall = 6;         // Lone latency, 12 ns of real time
    const struct {
        double Load;
        int Cpus;
        bool LoadWarned;
    } loads[] = {{2.5, 4, false}, {3.5, 4, true}, {0.5, 1, true}, {0, 1, false}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.Load);
        TBenchmarkContext context;
        context.LoadAvg = {load.Load, 1, 1};
        context.NumCpus = load.Cpus;
        std::ostringstream out;
        WriteBenchmarkTable(out, report, context);
        const std::vector<std::string> lines = Lines(out.str());
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("warning: 2 of 30 repetitions lost the processor", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("warning: the load average", 0) == 0, load.LoadWarned) << lines[1];
        std::vector<std::string> marked;
        for (const std::string& line : lines)
            if (line.ends_with(" *")) {
                std::istringstream words(line);
                std::string routine, precision, mode;
                words >> routine >> precision >> mode;
                marked.push_back(routine + " " + mode);
            }
        EXPECT_EQ(marked, (std::vector<std::string>{"Lone latency", "Slow throughput"}));
    }
    std::ostringstream quiet;
    WriteBenchmarkTable(quiet, PlantedReport(), TBenchmarkContext{});
    EXPECT_EQ(quiet.str().find("warning"), std::string::npos);
    EXPECT_EQ(quiet.str().find(" *\n"), std::string::npos);

    std::ostringstream json;
    WriteBenchmarkJson(json, TBenchmarkContext{}, report);
    int lost = 0;
    const nlohmann::json document = nlohmann::json::parse(json.str());
    for (const nlohmann::json& entry : document.at("benchmarks")) {
        if (entry.at("run_type") != "iteration")
            continue;
        lost += entry.at("lost_processor").get<bool>() ? 1 : 0;
        if (entry.at("name") == "Slow/Double/throughput" && entry.at("repetition_index") == 3) {
            EXPECT_EQ(entry.at("involuntary_context_switches"), 2);
        }
    }
    EXPECT_EQ(lost, 2);
}

// Counts in the header's words: one repetition, one row, or many.
TEST(BenchmarkReportTest, HeaderCountsInTheSingularAndThePlural)
{
    const struct {
        std::size_t rows;
        int repetitions;
        const char* said;
    } cases[] = {
        {1, 1, "\n1 repetition of about 0.250 s per row and mode; "},
        {1, 2, "\n2 repetitions of about 0.250 s per row and mode; "},
        {2, 1, "\n1 repetition of about 0.250 s per row and mode, round robin; "},
        {2, 3, "\n3 repetitions of about 0.250 s per row and mode, round robin; "},
    };
    for (const auto& c : cases) {
        std::vector<TBenchmarkRow> rows = {NamedRow("Slow", TPrecision::Double), NamedRow("Fast", TPrecision::Double)};
        std::vector<TItemResult> results;
        for (std::size_t k = 0; k < c.rows; ++k)
            results.push_back(Planted(k, TBenchmarkMode::Throughput, std::vector<double>(c.repetitions, 20.0 + k)));
        std::ostringstream table;
        WriteBenchmarkTable(table,
                            MakeBenchmarkReport(std::move(rows), std::move(results), c.repetitions, 0.25, 2e9, {4e9}));
        EXPECT_NE(table.str().find(c.said), std::string::npos) << table.str();
    }
}

TEST(BenchmarkReportTest, JsonHoldsContextRepetitionsAndAggregates)
{
    TBenchmarkContext context;
    context.Date = "2026-12-22T07:08:06+00:00";
    context.HostName = "host \"quoted\"";
    context.Executable = "/usr/bin/arccos-bench";
    context.NumCpus = 4;
    context.MhzPerCpu = 1999.6;
    context.Caches = {{"Data", 1, 32768, 2}};
    context.LoadAvg = {0.5, 0.25, 0.125};
    context.LibraryBuildType = "release";
    std::ostringstream out;
    WriteBenchmarkJson(out, context, PlantedReport());
    const nlohmann::json json = nlohmann::json::parse(out.str());
    const nlohmann::json& c = json.at("context");
    EXPECT_EQ(c.at("date"), "2026-12-22T07:08:06+00:00");
    EXPECT_EQ(c.at("host_name"), "host \"quoted\"");
    EXPECT_EQ(c.at("executable"), "/usr/bin/arccos-bench");
    EXPECT_EQ(c.at("num_cpus"), 4);
    EXPECT_TRUE(c.at("mhz_per_cpu").is_number_integer());  // whole, as Google Benchmark writes it
    EXPECT_EQ(c.at("mhz_per_cpu"), 2000);
    EXPECT_EQ(c.at("caches"),
              nlohmann::json::parse(R"([{"type": "Data", "level": 1, "size": 32768, "num_sharing": 2}])"));
    EXPECT_EQ(c.at("load_avg"), nlohmann::json::parse("[0.5, 0.25, 0.125]"));
    EXPECT_EQ(c.at("library_build_type"), "release");
    // No core clock measured, none written.
    EXPECT_FALSE(c.contains("core_clock_mhz"));
    EXPECT_FALSE(c.contains("core_clock_method"));

    // Six results, each five repetitions, then four aggregates.
    const nlohmann::json& entries = json.at("benchmarks");
    ASSERT_EQ(entries.size(), 6u * 9u);
    const nlohmann::json& third = entries.at(2);
    EXPECT_EQ(third.at("name"), "Slow/Double/throughput");
    EXPECT_EQ(third.at("run_name"), "Slow/Double/throughput");
    EXPECT_EQ(third.at("run_type"), "iteration");
    EXPECT_EQ(third.at("repetitions"), 5);
    EXPECT_EQ(third.at("repetition_index"), 2);
    EXPECT_EQ(third.at("iterations"), 70);
    EXPECT_EQ(third.at("real_time"), 29.0);
    EXPECT_EQ(third.at("cpu_time"), 30.0);
    EXPECT_EQ(third.at("time_unit"), "ns");
    EXPECT_EQ(third.at("cycles_per_call"), 116.0);
    const nlohmann::json& cv = entries.at(8);
    EXPECT_EQ(cv.at("name"), "Slow/Double/throughput_cv");
    EXPECT_EQ(cv.at("run_type"), "aggregate");
    EXPECT_EQ(cv.at("aggregate_name"), "cv");
    EXPECT_EQ(cv.at("aggregate_unit"), "percentage");
    EXPECT_FALSE(cv.contains("repetition_index"));
    EXPECT_EQ(entries.at(6).at("aggregate_name"), "median");
    EXPECT_EQ(entries.at(6).at("aggregate_unit"), "time");
    EXPECT_EQ(entries.at(6).at("real_time"), 30.0);
}

// The cycles are core cycles, and the table and the JSON say at what rate
// and how it was found, whichever way that was.
TEST(BenchmarkReportTest, CoreClockAndItsMethodAreSaid)
{
    const struct {
        TCoreClockMethod method;
        const char* tablePhrase;
        const char* jsonText;
    } cases[] = {
        {TCoreClockMethod::AddChain, "3500.0 MHz, by a chain of dependent integer adds", "dependent-add chain"},
        {TCoreClockMethod::CycleCounter, "3500.0 MHz, by the cycle counter",
         "hardware cycle counter (perf_event_open)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jsonText);
        TBenchmarkReport report = PlantedReport();
        report.CoreClock = {3.5e9, c.method};
        std::ostringstream table;
        WriteBenchmarkTable(table, report);
        EXPECT_NE(table.str().find(c.tablePhrase), std::string::npos) << table.str();
        EXPECT_NE(table.str().find("3500.0 MHz"), std::string::npos);
        std::string header;
        for (const std::string& line : Lines(table.str()))
            if (line.rfind("routine ", 0) == 0)
                header = line;
        EXPECT_TRUE(header.ends_with(" core cycles rank")) << header;

        TBenchmarkContext context;
        context.CoreClockMhz = report.CoreClock.Hz * 1e-6;
        context.CoreClockMethod = CoreClockMethodText(report.CoreClock.Method);
        std::ostringstream out;
        WriteBenchmarkJson(out, context, report);
        const nlohmann::json json = nlohmann::json::parse(out.str());
        EXPECT_DOUBLE_EQ(json.at("context").at("core_clock_mhz").get<double>(), 3500.0);
        EXPECT_EQ(json.at("context").at("core_clock_method"), c.jsonText);
        // Slow throughput's first repetition, 30 ns at 3.5 GHz.
        EXPECT_DOUBLE_EQ(json.at("benchmarks").at(0).at("cycles_per_call").get<double>(), 105.0);
    }
}

// A failed result in the JSON: one entry as Google Benchmark writes a
// benchmark that ended in an error, with the message, and no times; the
// others' entries as they are without it, and no entry of a report without
// a failure carries any error.
TEST(BenchmarkReportTest, JsonHasAFailedRowAsAnErrorEntryWithoutTimes)
{
    const struct {
        const char* Name;
        std::vector<TFailure> Failures;
        std::size_t Entries;
        std::size_t FailedAt;  // the failed result's entry
    } cases[] = {
        {"none", {}, 6 * 9, 0},
        {"Fast throughput", {{2, Message}}, 5 * 9 + 1, 2 * 9},
        {"Slow throughput, its repetitions left in", {{0, Message, true}}, 5 * 9 + 1, 0},
    };
    const nlohmann::json all = nlohmann::json::parse([] {
        std::ostringstream out;
        WriteBenchmarkJson(out, TBenchmarkContext{}, PlantedReport());
        return out.str();
    }());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ostringstream out;
        WriteBenchmarkJson(out, TBenchmarkContext{}, PlantedReport(c.Failures));
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(out.str());
        const nlohmann::ordered_json& entries = json.at("benchmarks");
        ASSERT_EQ(entries.size(), c.Entries);
        // The failed result's name, as the report without the failure has it.
        const std::string name =
            c.Failures.empty() ? std::string() : all.at("benchmarks").at(c.FailedAt).at("run_name").get<std::string>();
        // Every other entry as in the report without the failure.
        nlohmann::json others = nlohmann::json::array(), expectedOthers = nlohmann::json::array();
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const bool failed = !c.Failures.empty() && k == c.FailedAt;
            EXPECT_EQ(entries[k].contains("error_occurred"), failed) << k;
            EXPECT_EQ(entries[k].contains("error"), failed) << k;
            if (!failed)
                others.push_back(nlohmann::json(entries[k]));
        }
        for (const nlohmann::json& entry : all.at("benchmarks"))
            if (entry.at("run_name") != name)
                expectedOthers.push_back(entry);
        EXPECT_EQ(others, expectedOthers);
        if (c.Failures.empty())
            continue;
        const nlohmann::ordered_json& failed = entries[c.FailedAt];
        const nlohmann::ordered_json expected = {{"name", name},
                                                 {"family_index", c.Failures[0].Result},
                                                 {"per_family_instance_index", 0},
                                                 {"run_name", name},
                                                 {"run_type", "iteration"},
                                                 {"repetitions", 5},
                                                 {"repetition_index", 0},
                                                 {"threads", 1},
                                                 {"error_occurred", true},
                                                 {"error_message", Message},
                                                 {"error", Message}};
        EXPECT_EQ(failed, expected);
        // In the order Google Benchmark writes them.
        EXPECT_EQ(failed.dump(), expected.dump());
    }
}

// A failed result in the CSV: the header gains an error column, and only
// then; the repetitions' lines an empty field in it; the failed row and
// mode one line of empty figures and its message quoted.
TEST(BenchmarkReportTest, CsvHasAFailedRowAsALineWithItsMessage)
{
    const std::string header =
        "routine,precision,mode,repetition_index,iterations,real_ns_per_call,cpu_ns_per_call,cycles_per_call";
    const struct {
        const char* Name;
        std::vector<TFailure> Failures;
        std::string Header;
        std::string First, Failed;  // the first line after the header; the failed one
        std::size_t FailedLine;
        int FastLanes = 1;  // a vector function's lanes follow the mode
    } cases[] = {
        {"none", {}, header, "Slow,Double,throughput,0,70,30,31,120", "", 0},
        {"Fast throughput",
         {{2, "worker \"Fast\" failed, at x = 0.5\nsee its log"}},
         header + ",error",
         "Slow,Double,throughput,0,70,30,31,120,",
         "Fast,Double,throughput,,,,,,\"worker \"\"Fast\"\" failed, at x = 0.5\nsee its log\"",
         11},
        {"Slow throughput, its repetitions left in",
         {{0, "it changed MXCSR", true}},
         header + ",error",
         "Slow,Double,throughput,,,,,,\"it changed MXCSR\"",
         "Slow,Double,throughput,,,,,,\"it changed MXCSR\"",
         1},
        {"a vector row, failed",
         {{2, "it changed MXCSR"}},
         "routine,precision,mode,lanes,repetition_index,iterations,real_ns_per_call,cpu_ns_per_call,cycles_per_call,"
         "error",
         "Slow,Double,throughput,1,0,70,30,31,120,",
         "Fast,Double,throughput,4,,,,,,\"it changed MXCSR\"",
         11,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ostringstream out;
        TBenchmarkReport report = PlantedReport(c.Failures);
        report.Rows[1].Lanes = c.FastLanes;
        WriteBenchmarkCsv(out, report);
        const std::string text = out.str();
        EXPECT_EQ(text.substr(0, text.find('\n')), c.Header);
        const std::string afterHeader = text.substr(text.find('\n') + 1);
        EXPECT_EQ(afterHeader.substr(0, afterHeader.find('\n')), c.First);
        // Every line has the header's number of fields (the message's
        // quotes hold its comma and line break).
        std::size_t fields = 1, lines = 0;
        bool quoted = false;
        for (const char ch : text) {
            if (ch == '"')
                quoted = !quoted;
            else if (ch == ',' && !quoted)
                ++fields;
            else if (ch == '\n' && !quoted) {
                ++lines;
                EXPECT_EQ(fields, (c.Failures.empty() ? 8u : 9u) + (c.FastLanes > 1 ? 1u : 0u)) << lines;
                fields = 1;
            }
        }
        EXPECT_EQ(lines, 1u + (c.Failures.empty() ? 6u * 5u : 5u * 5u + 1u));
        if (!c.Failures.empty()) {
            std::size_t at = 0;
            for (std::size_t k = 0; k < c.FailedLine; ++k)
                at = text.find('\n', at) + 1;
            EXPECT_EQ(text.substr(at, c.Failed.size() + 1), c.Failed + "\n");
        }
    }
}

TEST(BenchmarkReportTest, CsvHasOneRowPerRepetition)
{
    std::ostringstream out;
    WriteBenchmarkCsv(out, PlantedReport());
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 1u + 6u * 5u);
    EXPECT_EQ(lines[0],
              "routine,precision,mode,repetition_index,iterations,real_ns_per_call,cpu_ns_per_call,"
              "cycles_per_call");
    EXPECT_EQ(lines[1], "Slow,Double,throughput,0,70,30,31,120");
    EXPECT_EQ(lines[3], "Slow,Double,throughput,2,70,29,30,116");
    EXPECT_EQ(lines[16], "Fast,Double,latency,0,70,39.8,40.8,159.2");
}

}  // namespace
