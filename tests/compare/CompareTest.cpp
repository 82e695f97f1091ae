// Result files read back and compared: benchmark files written by the
// program's own writer with planted repetitions, accuracy files in the
// program's shape, and the outputs' figures against each other.
#include "compare/CompareFiles.h"
#include "compare/CompareTable.h"
#include "compare/Comparison.h"
#include "statistics/BenchmarkJson.h"
#include "statistics/BenchmarkReport.h"
#include "statistics/MannWhitney.h"

#include "MarkdownCells.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

using compare::TMark;

// Only the name and precision carry meaning here: the callables are empty because the results are
// planted, so no routine is run.
TBenchmarkRow NamedRow(const std::string& name, TPrecision precision)
{
    return {name, precision, [] {}, [](TBenchmarkMode, std::uint32_t) {}, {}};
}

struct TPlantedRow {
    std::string Routine;
    TPrecision Precision;
    std::vector<double> Ns;  // none: the row failed
};

// A --benchmark JSON file of throughput rows with the given repetitions,
// written as the command writes it.
std::string BenchmarkFile(const std::vector<TPlantedRow>& planted)
{
    std::vector<TBenchmarkRow> rows;
    std::vector<TItemResult> results;
    // Row and result are added in step. The row goes in first, since the result refers to it by
    // index, rows.size() - 1; swapping the two would make the first index wrap below zero.
    for (const TPlantedRow& p : planted) {
        rows.push_back(NamedRow(p.Routine, p.Precision));
        TItemResult r;
        r.Item = {rows.size() - 1, TBenchmarkMode::Throughput};
        r.Passes = 10;
        for (double x : p.Ns)
            r.Repetitions.push_back({70, x, x});
        if (p.Ns.empty())
            r.Error = p.Routine + " stopped by signal 11";
        results.push_back(r);
    }
    const TBenchmarkReport report = MakeBenchmarkReport(rows, results, 5, 0.05, 2e9, {3e9});
    TBenchmarkContext context;
    context.Date = "2027-01-04T10:00:00+00:00";
    context.HostName = "vm";
    context.NumCpus = 15;
    context.MhzPerCpu = 2596.1;
    context.CoreClockMhz = 2130.71;
    context.CoreClockMethod = "dependent-add chain";
    std::ostringstream out;
    WriteBenchmarkJson(out, context, report);
    return out.str();
}

// Before and after: Slow is 30 % slower with every repetition above every
// one before (the U test's smallest p for 5 and 5, 2/252), Noise moves
// within its spread, Gone is in the first file alone, New in the last.
compare::TComparison PlantedBenchmarks()
{
    // The medians are 10 and 13 for Slow, 20 and 20 for Noise. Several tests rest on these
    // samples, and one repeats Noise's ten values literally, so a change here has to be carried
    // there.
    const std::string before = BenchmarkFile({{"Slow", TPrecision::Double, {10, 10.1, 9.9, 10.2, 9.8}},
                                              {"Noise", TPrecision::Double, {20, 20.4, 19.6, 20.2, 19.8}},
                                              {"Gone", TPrecision::Single, {5, 5.1, 4.9, 5.2, 4.8}}});
    const std::string after = BenchmarkFile({{"Slow", TPrecision::Double, {13, 13.1, 12.9, 13.2, 12.8}},
                                             {"Noise", TPrecision::Double, {20.1, 19.7, 20.3, 19.9, 20.0}},
                                             {"New", TPrecision::Extended, {7, 7, 7, 7, 7}}});
    return compare::Compare(
        {compare::ParseResultFile("before.json", before), compare::ParseResultFile("after.json", after)});
}

// Finds the first row of that routine, whatever its precision or mode, so it suits comparisons
// where a routine has one row. The reference points into the comparison, which must outlive it.
const compare::TCompareRow& RowOf(const compare::TComparison& comparison, const std::string& routine)
{
    for (const compare::TCompareRow& row : comparison.Rows)
        if (row.Key.Routine == routine)
            return row;
    throw std::runtime_error("no row " + routine);
}

TEST(CompareBenchmarks, PlantedDifferencesGetTheirMarks)
{
    const compare::TComparison comparison = PlantedBenchmarks();
    ASSERT_EQ(comparison.Kind, compare::TFileKind::Benchmark);
    // By precision: Gone (Single), the Double rows in the files' order, New.
    ASSERT_EQ(comparison.Rows.size(), 4u);
    EXPECT_EQ(comparison.Rows[0].Key.Routine, "Gone");
    EXPECT_EQ(comparison.Rows[3].Key.Routine, "New");

    // Cells follow the files' order, so index 1 is the second file, and its ratio and p-value are
    // taken against the first.
    const compare::TCompareCell& slow = RowOf(comparison, "Slow").Cells[1];
    ASSERT_TRUE(slow.Ratio && slow.PValue);
    EXPECT_DOUBLE_EQ(*slow.Ratio, 1.3);
    // Ten repetitions can split into two groups of five in 252 ways; complete separation is the
    // extreme one, counted once for each direction, hence 2 / 252, about 0.0079.
    EXPECT_DOUBLE_EQ(*slow.PValue, 2.0 / 252);
    EXPECT_EQ(slow.Speed, TMark::Slower);

    const compare::TCompareCell& noise = RowOf(comparison, "Noise").Cells[1];
    ASSERT_TRUE(noise.PValue);
    // The expected p-value comes from the same ten samples put straight into MannWhitneyPValue, so
    // the repetitions must survive writing and parsing unchanged.
    EXPECT_DOUBLE_EQ(*noise.PValue, MannWhitneyPValue({20, 20.4, 19.6, 20.2, 19.8}, {20.1, 19.7, 20.3, 19.9, 20.0}));
    EXPECT_GE(*noise.PValue, MannWhitneyLevel);
    EXPECT_EQ(noise.Speed, TMark::None);

    // A row found in one file still has a cell for the other, but that cell's Row is empty and no
    // ratio is formed. Code that uses Row must check it first.
    const compare::TCompareRow& gone = RowOf(comparison, "Gone");
    EXPECT_TRUE(gone.Cells[0].Row.has_value());
    EXPECT_FALSE(gone.Cells[1].Row.has_value());
    EXPECT_FALSE(gone.Cells[1].Ratio.has_value());
    EXPECT_FALSE(RowOf(comparison, "New").Cells[0].Row.has_value());

    // The cells say the same: the figures, the mark, the missing rows.
    const compare::TCompareCells cells = compare::CompareCells(comparison);
    // Three key columns, one figure for the first file, then four for the second: its median, the
    // ratio, the p-value and the mark. A further file adds another four.
    ASSERT_EQ(cells.Header.size(), 3u + 1 + 4);
    EXPECT_EQ(cells.Rows[0],
              (std::vector<std::string>{"Gone", "Single", "throughput", "5.000", "missing", "-", "-", "-"}));
    EXPECT_EQ(cells.Rows[1], (std::vector<std::string>{"Slow", "Double", "throughput", "10.000", "13.000", "1.300",
                                                       "0.0079", "slower"}));
    EXPECT_EQ(cells.Rows[3][3], "missing");
}

TEST(CompareBenchmarks, SlowdownGateNamesRowsSlowerByMoreThanTheBound)
{
    const compare::TComparison comparison = PlantedBenchmarks();
    // Bounds are in percent above the first file's median: 13 / 10 is a rise of 30, so 10 and 29.9
    // name the row and 30.1 does not. Gone and New have no partner to be compared with.
    EXPECT_EQ(compare::RowsSlowerBy(comparison, 10), std::vector<std::string>{"Slow Double throughput"});
    EXPECT_EQ(compare::RowsSlowerBy(comparison, 29.9), std::vector<std::string>{"Slow Double throughput"});
    EXPECT_TRUE(compare::RowsSlowerBy(comparison, 30.1).empty());
    // A slower median within the noise passes whatever the bound: Noise's
    // median went from 20 to 20.0 here, so plant one that rises.
    const compare::TComparison noisy = compare::Compare(
        {compare::ParseResultFile("a", BenchmarkFile({{"Noise", TPrecision::Single, {20, 21, 19, 22, 18}}})),
         compare::ParseResultFile("b", BenchmarkFile({{"Noise", TPrecision::Single, {21, 22, 20, 23, 19}}}))});
    // The medians are 20 and 21, a ratio of 1.05, but the repetitions overlap (18 to 22 against 19
    // to 23). The gate needs a significant difference as well as a ratio over the bound, so even a
    // bound of 0 names nothing.
    ASSERT_TRUE(RowOf(noisy, "Noise").Cells[1].Ratio);
    EXPECT_GT(*RowOf(noisy, "Noise").Cells[1].Ratio, 1.04);
    EXPECT_TRUE(compare::RowsSlowerBy(noisy, 0).empty());
}

TEST(CompareBenchmarks, GateReadsTheLastFileAgainstTheFirst)
{
    const std::string fast = BenchmarkFile({{"R", TPrecision::Single, {10, 10.1, 9.9, 10.2, 9.8}}});
    const std::string slow = BenchmarkFile({{"R", TPrecision::Single, {15, 15.1, 14.9, 15.2, 14.8}}});
    // The middle file is 50 % slower and its own cell says so, yet the first and last are
    // identical, so the gate has nothing to name.
    const compare::TComparison slowerInTheMiddle =
        compare::Compare({compare::ParseResultFile("1", fast), compare::ParseResultFile("2", slow),
                          compare::ParseResultFile("3", fast)});
    EXPECT_EQ(RowOf(slowerInTheMiddle, "R").Cells[1].Speed, TMark::Slower);
    EXPECT_TRUE(compare::RowsSlowerBy(slowerInTheMiddle, 10).empty());
    const compare::TComparison faster =
        compare::Compare({compare::ParseResultFile("1", slow), compare::ParseResultFile("2", fast)});
    EXPECT_EQ(RowOf(faster, "R").Cells[1].Speed, TMark::Faster);
    EXPECT_TRUE(compare::RowsSlowerBy(faster, 0).empty());
}

TEST(CompareBenchmarks, FailedRowsAndAggregatesAloneHaveNoTest)
{
    const std::string failed = BenchmarkFile({{"R", TPrecision::Single, {}}});
    const std::string fine = BenchmarkFile({{"R", TPrecision::Single, {10, 11, 12, 13, 14}}});
    // Google Benchmark's --benchmark_report_aggregates_only: the median alone.
    nlohmann::json aggregates = nlohmann::json::parse(fine);
    // Dropping the per-repetition entries leaves the summary figures, enough for a ratio but not
    // for a U test, which ranks single samples.
    nlohmann::json kept = nlohmann::json::array();
    for (const nlohmann::json& entry : aggregates["benchmarks"])
        if (entry["run_type"] == "aggregate")
            kept.push_back(entry);
    aggregates["benchmarks"] = kept;

    const compare::TComparison comparison =
        compare::Compare({compare::ParseResultFile("fine", fine), compare::ParseResultFile("failed", failed),
                          compare::ParseResultFile("aggregates", aggregates.dump())});
    const compare::TCompareRow& row = RowOf(comparison, "R");
    EXPECT_FALSE(row.Cells[1].Ratio.has_value());
    // A failed row is present with an error, unlike a row missing from the file, whose Row is
    // empty; the table accordingly prints "failed" here and "missing" there.
    EXPECT_EQ(row.Cells[1].Row->Error, "R stopped by signal 11");
    ASSERT_TRUE(row.Cells[2].Ratio.has_value());
    EXPECT_DOUBLE_EQ(*row.Cells[2].Ratio, 1.0);
    EXPECT_FALSE(row.Cells[2].PValue.has_value());
    const compare::TCompareCells cells = compare::CompareCells(comparison);
    // The last two columns tell the cases apart: against a failed row p-value and mark are both
    // "-", while a ratio without repetitions leaves "-" for the p-value and a blank mark.
    EXPECT_EQ(cells.Rows[0], (std::vector<std::string>{"R", "Single", "throughput", "12.000", "failed", "-", "-", "-",
                                                       "12.000", "1.000", "-", ""}));
    const std::vector<std::string> legend = compare::FileLegendLines(comparison);
    EXPECT_NE(legend[2].find("repetitions: none in the file"), std::string::npos) << legend[2];
    EXPECT_NE(legend[0].find("repetitions: 5"), std::string::npos) << legend[0];
}

// An accuracy row as --accuracy writes it, with what another build of the
// program may add (a rounding mode, a routine's lanes).
nlohmann::json AccuracyRow(const std::string& routine, const std::string& precision, const std::string& maxUlp,
                           std::uint64_t misrounded, const std::string& extra = "")
{
    // The maximum goes in twice: as a number, which std::stod rounds to a double, and as text with
    // every digit. For 0.50000000000000000001 the number is just 0.5, so a comparison at that
    // depth has to use the text.
    nlohmann::json row = {{"routine", routine},
                          {"precision", precision},
                          {"form", "x87"},
                          {"arguments", 1000},
                          {"max_ulp", std::stod(maxUlp)},
                          {"max_ulp_exact", maxUlp},
                          {"max_ulp_argument_hex", "0x3FEFFFFFFFF00001"},
                          {"max_ulp_argument", "0.99999999988358479"},
                          {"not_correctly_rounded", misrounded}};
    // The extra text must be a JSON object; update adds its keys to the row and replaces the value
    // of any key already there.
    if (!extra.empty())
        row.update(nlohmann::json::parse(extra));
    return row;
}

std::string AccuracyFile(const std::vector<nlohmann::json>& rows)
{
    nlohmann::json document = {
        {"context",
         {{"program_version", "arccos-bench 1.7.1.7"}, {"cpu", "AMD EPYC"}, {"date", "2027-01-04T10:00:00Z"}}},
        {"rows", rows}};
    return document.dump(2);
}

TEST(CompareAccuracy, TwoBuildsOfARoutineGetWorseAndBetterMarks)
{
    // The second build is more accurate in Double but misrounds more there,
    // less accurate in Extended, the same in Single, and its upward
    // rounding row stands apart from the nearest one it has not.
    const std::string first = AccuracyFile({AccuracyRow("Planted", "Single", "0.50000000000000000001", 0),
                                            AccuracyRow("Planted", "Double", "0.75031250000000000000", 10),
                                            AccuracyRow("Planted", "Extended", "0.5", 3)});
    const std::string second = AccuracyFile(
        {AccuracyRow("Planted", "Single", "0.50000000000000000001", 0, R"({"rounding": "nearest", "lanes": 4})"),
         AccuracyRow("Planted", "Double", "0.75031249999999999999", 12),
         AccuracyRow("Planted", "Extended", "0.50000000000000000002", 1),
         AccuracyRow("Planted", "Double", "1", 900, R"({"rounding": "upward"})")});
    const compare::TComparison comparison =
        compare::Compare({compare::ParseResultFile("one", first), compare::ParseResultFile("two", second)});
    ASSERT_EQ(comparison.Kind, compare::TFileKind::Accuracy);
    // Three rows of the first file pair with the second's nearest rows, and the upward one stands
    // alone. A row without a rounding field counts as nearest, and the lanes field is no part of
    // the pairing.
    ASSERT_EQ(comparison.Rows.size(), 4u);
    const auto cell = [&](std::size_t row) { return comparison.Rows[row].Cells[1]; };
    EXPECT_EQ(cell(0).MaxUlp, TMark::None);
    EXPECT_EQ(cell(0).Misrounded, TMark::None);
    EXPECT_EQ(comparison.Rows[1].Key.Mode, "nearest");
    // 0.75031249999999999999 is below 0.75031250000000000000 by 1e-20, a gap lost in a double, so
    // the mark depends on comparing decimal text. The misrounded count is judged by itself: 10 to
    // 12 is worse although the maximum improved.
    EXPECT_EQ(cell(1).MaxUlp, TMark::Better);
    EXPECT_EQ(cell(1).Misrounded, TMark::Worse);
    EXPECT_EQ(comparison.Rows[2].Key.Mode, "upward");
    EXPECT_FALSE(comparison.Rows[2].Cells[0].Row.has_value());
    EXPECT_EQ(cell(3).MaxUlp, TMark::Worse);
    EXPECT_EQ(cell(3).Misrounded, TMark::Better);

    const compare::TCompareCells cells = compare::CompareCells(comparison);
    // Both maxima print as 0.7503, so it is the "better" that shows they differ. The first file
    // takes three columns and the second five, with a mark after each of its two figures.
    EXPECT_EQ(cells.Rows[1],
              (std::vector<std::string>{"Planted", "Double", "nearest", "0.7503", "10", "0x3FEFFFFFFFF00001", "0.7503",
                                        "better", "12", "worse", "0x3FEFFFFFFFF00001"}));
    EXPECT_EQ(cells.Rows[2][3], "missing");

    // The gate: the Extended row grew by 2e-20 ulps.
    EXPECT_EQ(compare::RowsLessAccurateBy(comparison, "0"), std::vector<std::string>{"Planted Extended nearest"});
    // The growth is exactly 2e-20, and a growth equal to the bound passes; halving the bound to
    // 1e-20 names the row again. The bound is text for the same reason as the maxima: its digits
    // must all count.
    EXPECT_TRUE(compare::RowsLessAccurateBy(comparison, "0.00000000000000000002").empty());
    EXPECT_EQ(compare::RowsLessAccurateBy(comparison, "1e-20").size(), 1u);
}

TEST(CompareAccuracy, UlpIncreaseGateWeighsFiguresThatAreNoNumbers)
{
    const auto rows = [](const char* before, const char* after) {
        // Rows are built with a plain "1" and then the exact text is replaced. Passing "inf" to
        // AccuracyRow would put an infinity in the numeric field, which the JSON library writes as
        // null.
        nlohmann::json a = AccuracyRow("R", "double", "1", 0), b = AccuracyRow("R", "double", "1", 0);
        a["max_ulp_exact"] = before;
        b["max_ulp_exact"] = after;
        return compare::RowsLessAccurateBy(compare::Compare({compare::ParseResultFile("1", AccuracyFile({a})),
                                                             compare::ParseResultFile("2", AccuracyFile({b}))}),
                                           "0.5")
            .size();
    };
    EXPECT_EQ(rows("1", "2"), 1u);
    // A step from a finite maximum to infinity or NaN counts as growth beyond the bound; infinity
    // in both files, or a return to a finite figure, does not.
    EXPECT_EQ(rows("1", "inf"), 1u);
    EXPECT_EQ(rows("inf", "inf"), 0u);
    EXPECT_EQ(rows("1", "nan"), 1u);
    EXPECT_EQ(rows("inf", "1"), 0u);
    EXPECT_EQ(rows("1", "1.5"), 0u);
    EXPECT_EQ(rows("1", "1.5000000000000000001"), 1u);
    // Carried across the point, where a long double has no digits left.
    EXPECT_EQ(rows("999999999.99999999999", "1000000000.49999999999"), 0u);
    // Adding 0.5 to the first figure gives 1000000000.49999999999 exactly, which is on the bound
    // and passes; 1000000000.5 is 1e-11 over it.
    EXPECT_EQ(rows("999999999.99999999999", "1000000000.5"), 1u);
}

TEST(CompareAccuracy, UlpsCompareExactly)
{
    const struct {
        const char *a, *b;
        // The sign of a against b: 1, 0 or -1, and no value when a NaN leaves the two unordered.
        // The way a number is written does not count, so "0.50" equals "0.5" and "1e-3" equals
        // "0.001".
        std::optional<int> order;
    } cases[] = {
        {"0.5", "0.50", 0},
        {"0.50000000000000000001", "0.5", 1},
        {"10.0", "9.99999999999999999999", 1},
        {"262143.79215262959248", "262143.79215262959249", -1},
        {"inf", "536870911.57864583422", 1},
        {"inf", "inf", 0},
        {"nan", "0.5", std::nullopt},
        {"1e-3", "0.001", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare::CompareUlps(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(CompareAccuracy, MaxUlpRoundedAsTheAccuracyTableShowsIt)
{
    // A carry may run to the front: 0.99996 becomes 1.0000, and 9.99995000000000000001 gains a
    // digit as 10.0000. Short figures are padded with zeros, and "inf" and "nan" pass through as
    // they are.
    const struct {
        const char* exact;
        const char* shown;
    } cases[] = {
        {"0.49999999991633160749", "0.5000"},
        {"262143.79215262959248", "262143.7922"},
        {"0.99996", "1.0000"},
        {"9.99995000000000000001", "10.0000"},
        {"1.23444999999999999999", "1.2344"},
        // A tie in the written digits: the digits beyond them decide, and
        // the file has none, so the text stays whole.
        {"1.23445", "1.23445"},
        {"2", "2.0000"},
        {"inf", "inf"},
        {"nan", "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare::RoundedDecimal(c.exact, 4), c.shown) << c.exact;
}

TEST(CompareOutputs, MarkdownTableHoldsTheTextTablesFigures)
{
    for (const compare::TComparison& comparison :
         {PlantedBenchmarks(),
          compare::Compare(
              {compare::ParseResultFile("a_1.json", AccuracyFile({AccuracyRow("R_x", "single", "1", 2)})),
               compare::ParseResultFile("b.json", AccuracyFile({AccuracyRow("R_x", "single", "3", 1)}))})}) {
        std::vector<std::vector<std::string>> text, markdown;
        std::istringstream textLines(compare::CompareText(comparison));
        std::string line;
        // Rows are collected from the line after the one that starts with "routine " up to the
        // closing notes, which start with "median ns:" or "max ulp:"; whatever stands before the
        // header is passed over.
        bool inTable = false;
        while (std::getline(textLines, line)) {
            if (line.rfind("routine ", 0) == 0) {
                inTable = true;
                continue;
            }
            if (!inTable || line.empty())
                continue;
            if (line.rfind("median ns:", 0) == 0 || line.rfind("max ulp:", 0) == 0)
                break;
            // Splitting at blanks loses empty cells, such as the mark of an unchanged row, and
            // would break up a cell that contains a blank. The Markdown side therefore drops its
            // empty cells too before the two are compared.
            std::istringstream words(line);
            std::vector<std::string> cells;
            for (std::string word; words >> word;)
                cells.push_back(word);
            text.push_back(cells);
        }
        std::istringstream markdownLines(compare::CompareMarkdown(comparison));
        int tableLine = 0;
        while (std::getline(markdownLines, line)) {
            // The counter moves only for lines that start with "| ", because || stops at the first
            // true operand; the first two such lines, the table's head, are skipped.
            if (line.rfind("| ", 0) != 0 || tableLine++ < 2)
                continue;
            std::vector<std::string> cells;
            for (std::string cell : MarkdownCells(line)) {
                // The cell's text as a reader sees it: no padding, no escapes.
                cell = cell.substr(1, cell.size() - 2);
                std::string plain;
                // A backslash is dropped and the character after it kept, so "R\_x" reads "R_x". A
                // backslash at the very end has nothing to escape and stays.
                for (std::size_t i = 0; i < cell.size(); ++i)
                    if (cell[i] != '\\' || i + 1 == cell.size())
                        plain += cell[i];
                    else
                        plain += cell[++i];
                if (!plain.empty())
                    cells.push_back(plain);
            }
            markdown.push_back(cells);
        }
        // Two empty tables would compare equal, so rows must have been found first.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(markdown, text);
    }
}

TEST(CompareFiles, RefusedFilesNameThemselves)
{
    const std::string benchmark = BenchmarkFile({{"R", TPrecision::Single, {1, 2, 3}}});
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"not JSON", benchmark.substr(0, benchmark.size() / 2), "not JSON"},
        {"empty", "", "not JSON"},
        {"a number beyond a double", R"({"context": {}, "benchmarks": [{"name": "R/Single/latency",
                                                                      "real_time": 1e400}]})",
         "not JSON (number overflow"},
        {"neither kind", R"({"context": {}, "values": []})", "neither"},
        {"both kinds", R"({"context": {}, "benchmarks": [], "rows": []})", "neither"},
        {"an array", "[1, 2]", "neither"},
        {"a name without its precision", R"({"context": {}, "benchmarks": [{"name": "R/throughput"}]})",
         "ROUTINE/PRECISION/MODE"},
        {"an unknown precision", R"({"context": {}, "benchmarks": [{"name": "R/Quad/throughput"}]})", "precision"},
        {"a time that is text", R"({"context": {}, "benchmarks": [{"name": "R/Single/latency", "real_time": "fast"}]})",
         "not a number"},
        {"a time below zero", R"({"context": {}, "benchmarks": [{"name": "R/Single/latency", "real_time": -1}]})",
         "below 0"},
        {"a row twice",
         R"({"context": {}, "rows": [{"routine": "R", "precision": "double", "max_ulp": 1},
                                     {"routine": "R", "precision": "Double", "max_ulp": 2}]})",
         "appears twice"},
        {"a row without its figure", R"({"context": {}, "rows": [{"routine": "R", "precision": "double"}]})",
         "max_ulp"},
        {"a count below zero",
         R"({"context": {}, "rows": [{"routine": "R", "precision": "double", "max_ulp": 1,
                                      "not_correctly_rounded": -1}]})",
         "whole number"},
    };
    for (const auto& c : cases) {
        try {
            compare::ParseResultFile("planted.json", c.bytes);
            ADD_FAILURE() << c.what << ": read";
        } catch (const compare::EInputError& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 tests for a prefix: the message must open with
            // the file's name.
            EXPECT_EQ(message.rfind("planted.json: ", 0), 0u) << c.what << ": " << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
        }
    }
    // A mix of kinds names the file of the other kind.
    try {
        // Each file is valid alone, so the refusal comes from Compare. The first file sets the
        // kind, and the message leads with the one that differs.
        compare::Compare({compare::ParseResultFile("bench.json", benchmark),
                          compare::ParseResultFile("acc.json", AccuracyFile({AccuracyRow("R", "single", "1", 0)}))});
        ADD_FAILURE() << "a mix compared";
    } catch (const compare::EInputError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("acc.json: an accuracy file beside a benchmark file (bench.json)", 0), 0u)
            << e.what();
    }
}

}  // namespace
