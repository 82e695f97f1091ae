// The accuracy table's texts: arguments in hex and decimal for each
// precision, errors to four decimals, the rate, the dash of a figure a
// row has not, a failed row's message and its nulls in the JSON, the
// Extended decimals of the JSON.
#include "accuracy/AccuracyJson.h"
#include "accuracy/AccuracyReporters.h"
#include "accuracy/AccuracyText.h"

#include "MarkdownCells.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace accuracy;

// A Double row of QV as the sampled check leaves one: 25 of 143,348
// arguments not correctly rounded, its largest error at -0.5.
TAccuracyRow QvDoubleRow()
{
    TAccuracyRow row;
    row.Routine = "ArcCos_QV_IA32_1";
    row.Precision = TPrecision::Double;
    row.Arguments = 143348;
    row.MaxStoredUlps = 0.5004L;
    row.MaxStoredArgument = -0.5L;
    row.NotCorrectlyRounded = 25;
    row.Classes = {{TArgumentClass::HardRegion, 43348, 12}, {TArgumentClass::Random, 100000, 13}};
    row.MaxUnroundedUlps = 1.2394L;
    return row;
}

TEST(AccuracyText, ArgumentsAndErrors)
{
    const struct {
        TPrecision Precision;
        long double X;
        const char* Hex;
        const char* Decimal;
    } cases[] = {
        {TPrecision::Single, 1.0L, "0x3F800000", "1"},
        {TPrecision::Single, -0.0L, "0x80000000", "-0"},
        {TPrecision::Single, 0x1.04c444p-12L, "0x39826222", "0.000248686469"},
        {TPrecision::Double, 1 - 0x1p-33L, "0x3FEFFFFFFFF00000", "0.99999999988358468"},
        {TPrecision::Double, -0.5L, "0xBFE0000000000000", "-0.5"},
        {TPrecision::Extended, 1.0L, "0x3FFF8000000000000000", "1"},
        {TPrecision::Extended, 1 - 0x1p-64L, "0x3FFEFFFFFFFFFFFFFFFF", "0.999999999999999999946"},
        {TPrecision::Extended, -0x1p-16445L, "0x80000000000000000001", "-3.64519953188247460253e-4951"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hex);
        EXPECT_EQ(ArgumentHex(c.Precision, c.X), c.Hex);
        EXPECT_EQ(ArgumentDecimal(c.Precision, c.X), c.Decimal);
    }
    EXPECT_EQ(UlpText(0.5L), "0.5000");
    EXPECT_EQ(UlpText(0.49995L), "0.5000");  // 0.49995 lies a bit above, in binary
    EXPECT_EQ(UlpText(262047.91494L), "262047.9149");
    EXPECT_EQ(UlpText(INFINITY), "inf");
}

// The rate among the random arguments (every float for Single), in
// ten-thousandths of a percent: count 10^6 / n rounded to nearest, ties to
// even, worked out by hand from the fractions.
TEST(AccuracyText, RateIsTheRandomArgumentsShareCorrectlyRounded)
{
    const struct {
        TArgumentClass Class;
        std::uint64_t Arguments, Wrong;
        const char* Text;
    } cases[] = {
        {TArgumentClass::Random, 100000, 23, "0.0230 %"},           // 230 exactly
        {TArgumentClass::Floats, 2130706434, 5422146, "0.2545 %"},  // 2544.76...
        {TArgumentClass::Random, 2000000, 1, "0.0000 %"},           // 0.5: to even
        {TArgumentClass::Random, 2000000, 3, "0.0002 %"},           // 1.5: to even
        {TArgumentClass::Random, 3, 2, "66.6667 %"},                // 666666.67
        {TArgumentClass::Random, 7, 7, "100.0000 %"},
        {TArgumentClass::Random, 0, 0, "\u2013"},          // no random arguments
        {TArgumentClass::HardRegion, 1000, 10, "\u2013"},  // hard points are no rate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TAccuracyRow row;
        row.Classes = {{TArgumentClass::Sweep, 50, 50}, {c.Class, c.Arguments, c.Wrong}};
        EXPECT_EQ(MisroundedRateText(row), c.Text);
    }
}

TEST(AccuracyText, TableHasAHeaderAndARowEach)
{
    TAccuracyRow row = QvDoubleRow();
    // The C form's row has no unrounded figure: a dash, one character wide.
    TAccuracyRow library = row;
    library.Routine = "acos (C library)";
    library.Unrounded = false;
    const std::string text = AccuracyTableText({row, library});
    const std::string expected =
        "Routine           Precision  Arguments  Max ulp  at (hex)            at (decimal)  Not correctly rounded      "
        "Rate  Unrounded max ulp\n"
        "ArcCos_QV_IA32_1  Double        143348   0.5004  0xBFE0000000000000          -0.5                     25  "
        "0.0130 %             1.2394\n"
        "acos (C library)  Double        143348   0.5004  0xBFE0000000000000          -0.5                     25  "
        "0.0130 %                  \u2013\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(AccuracyCells(library).back(), "\u2013");
    EXPECT_EQ(AccuracyCells(library).size(), AccuracyColumns().size());
}

// A name with a control character (a symbol may hold any byte) is shown
// escaped, so that it cannot break the table's lines or columns.
TEST(AccuracyText, ControlCharactersInANameAreShownEscaped)
{
    TAccuracyRow row;
    row.Routine = "two\nlines\tand\x1B";
    row.Precision = TPrecision::Single;
    row.Arguments = 1;
    TAccuracyRow failed = row;
    failed.Error = "it crashed";
    const std::string text = AccuracyTableText({row, failed});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
    EXPECT_NE(text.find("two\\nlines\\tand\\x1B  Single"), std::string::npos) << text;
    EXPECT_EQ(AccuracyFailuresText({failed}), "two\\nlines\\tand\\x1B (Single) failed: it crashed\n");
}

// A failed row: its name and precision, "failed" where its largest error
// would be, a dash for every other figure whatever the row's fields hold,
// and its message in a line of its own below the table.
TEST(AccuracyText, FailedRowHasItsMessageBelowTheTableAndNoFigure)
{
    TAccuracyRow good = QvDoubleRow();
    const char* const message =
        "routine CwMid (Single) failed in the accuracy check: it changed the x87 control word from 0x1332 to "
        "0x1F32 at x = 0.600000024";
    const std::string dash = "\u2013";
    const struct {
        const char* Routine;
        TPrecision Precision;
        bool Unrounded;
        bool StrayFigures;  // figures left in the row that must not show
        const char* Line;   // its line in a table below the good row
    } cases[] = {
        {"CwMid", TPrecision::Single, true, false,
         "CwMid             Single             \u2013   failed  \u2013                              \u2013  "
         "                    \u2013         \u2013                  \u2013"},
        {"acos (C library)", TPrecision::Double, false, true,
         "acos (C library)  Double             \u2013   failed  \u2013                              \u2013  "
         "                    \u2013         \u2013                  \u2013"},
        {"LongerNameFromOutside", TPrecision::Extended, true, true,
         "LongerNameFromOutside  Extended           \u2013   failed  \u2013                              "
         "\u2013                      \u2013         \u2013                  \u2013"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Routine);
        TAccuracyRow failed;
        failed.Routine = c.Routine;
        failed.Precision = c.Precision;
        failed.Unrounded = c.Unrounded;
        failed.Error = message;
        if (c.StrayFigures) {
            failed.Arguments = 7;
            failed.MaxStoredUlps = 3.25L;
            failed.NotCorrectlyRounded = 2;
            failed.Classes = {{TArgumentClass::Random, 7, 2}};
            failed.MaxUnroundedUlps = 9;
        }
        const std::vector<std::string> cells = AccuracyCells(failed);
        ASSERT_EQ(cells.size(), AccuracyColumns().size());
        EXPECT_EQ(cells[0], c.Routine);
        EXPECT_EQ(cells[1], PrecisionWord(c.Precision));
        EXPECT_EQ(cells[3], "failed");
        for (std::size_t i = 2; i < cells.size(); ++i) {
            if (i != 3) {
                EXPECT_EQ(cells[i], dash) << AccuracyColumns()[i];
            }
        }

        const std::string text = AccuracyTableText({good, failed});
        const std::size_t second = text.find('\n') + 1;
        const std::size_t third = text.find('\n', second) + 1;
        EXPECT_EQ(text.substr(third), std::string(c.Line) + "\n");
        EXPECT_EQ(AccuracyFailuresText({good, failed, good}),
                  std::string(c.Routine) + " (" + PrecisionWord(c.Precision) + ") failed: " + message + "\n");
        EXPECT_TRUE(AnyAccuracyRowFailed({good, failed}));
    }
    // No failed row: nothing below the table, and the good row's cells as ever.
    EXPECT_EQ(AccuracyFailuresText({good, good}), "");
    EXPECT_FALSE(AnyAccuracyRowFailed({good, good}));
    EXPECT_FALSE(AnyAccuracyRowFailed({}));
    EXPECT_EQ(AccuracyCells(good)[3], "0.5004");
}

// The Markdown of --markdown: the text's cells in a table aligned as the
// text aligns them, the failed rows below, then the legend, the methods and
// the time; "|" and "*" in a name escaped, an underscore inside a word left.
TEST(AccuracyText, MarkdownHasTheTablesCellsAndFailures)
{
    TAccuracyRow good = QvDoubleRow();
    good.Method = "planted arguments";
    TAccuracyRow library = good;
    library.Routine = "acos (C library)";
    library.Unrounded = false;
    TAccuracyRow failed;
    failed.Routine = "Cw|Mid*";
    failed.Precision = TPrecision::Single;
    failed.Error = "it changed the x87 control word\nat x = 0.6";
    failed.Method = "never shown";
    TAccuracyContext context;
    context.Threads = 4;
    context.WallSeconds = 12.34;

    const std::string header =
        "| Routine | Precision | Arguments | Max ulp | at (hex) | at (decimal) | Not correctly rounded | Rate | "
        "Unrounded max ulp |\n"
        "| :--- | :--- | ---: | ---: | :--- | ---: | ---: | ---: | ---: |\n";
    const std::string goodLine =
        "| ArcCos_QV_IA32_1 | Double | 143348 | 0.5004 | 0xBFE0000000000000 | -0.5 | 25 | 0.0130 % | 1.2394 |\n";
    const std::string legend =
        "Reference: GNU MPFR's arccos, correctly rounded. Max ulp: the result stored in its precision.\n"
        "Rate: the share not correctly rounded among the random arguments (Single: among every float),\n"
        "as ordinary use meets it. Unrounded: the result as returned, in ulps of a 64-bit significand;\n"
        "\u2013 for a routine of the C form, which returns a value of its precision.\n";
    const struct {
        const char* Name;
        std::vector<TAccuracyRow> Rows;
        std::string Expected;
    } cases[] = {
        {"good and library",
         {good, library},
         header + goodLine +
             "| acos (C library) | Double | 143348 | 0.5004 | 0xBFE0000000000000 | -0.5 | 25 | 0.0130 % | \u2013 |\n"
             "\n" +
             legend + "\n- Double: planted arguments.\n- 12.3 s on 4 threads.\n"},
        {"a failed row with a pipe",
         {failed, good},
         header + "| Cw\\|Mid\\* | Single | \u2013 | failed | \u2013 | \u2013 | \u2013 | \u2013 | \u2013 |\n" +
             goodLine + "\n- Cw\\|Mid\\* (Single) failed: it changed the x87 control word\\\\nat x = 0.6\n\n" + legend +
             "\n- Double: planted arguments.\n- 12.3 s on 4 threads.\n"},
    };
    const TAccuracyReporters reporters = AccuracyReporters();
    const auto entry =
        std::find_if(reporters.begin(), reporters.end(), [](const auto& e) { return e.Option == "--markdown"; });
    ASSERT_NE(entry, reporters.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string markdown = platform::Report(*entry->Make("out.md"), context, c.Rows);
        EXPECT_EQ(markdown, c.Expected);
        std::istringstream in(markdown);
        std::size_t tableLines = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("|", 0) == 0) {
                ++tableLines;
                EXPECT_EQ(MarkdownCells(line).size(), AccuracyColumns().size()) << line;
            }
        EXPECT_EQ(tableLines, 2 + c.Rows.size());
    }
}

// A failed row in the JSON: the keys of every row in the same order, each
// figure null, its message in "error" after "form"; a row that ran has no
// "error", and a failed row gives its precision no method.
TEST(AccuracyJson, FailedRowHasItsErrorAndNullFigures)
{
    TAccuracyRow good;
    good.Routine = "ArcCos_QV_IA32_1";
    good.Precision = TPrecision::Double;
    good.Arguments = 150;
    good.MaxStoredUlps = 0.5004L;
    good.MaxStoredArgument = -0.5L;
    good.NotCorrectlyRounded = 3;
    good.Classes = {{TArgumentClass::Random, 150, 3}};
    good.MaxUnroundedUlps = 1.25L;
    good.Method = "sampled";
    good.Search = {true, 4, 3, 100};
    const struct {
        TPrecision Precision;
        bool Unrounded;
        const char* Form;
        bool MethodOfThePrecision;  // the good row gives it one
    } cases[] = {
        {TPrecision::Single, true, "x87", false},
        {TPrecision::Double, false, "C", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Form);
        TAccuracyRow failed;
        failed.Routine = "CwMid";
        failed.Precision = c.Precision;
        failed.Unrounded = c.Unrounded;
        // Quotes, a backslash and a newline, as an opaque message may hold.
        failed.Error = "worker \"CwMid\" died: signal 11 at C:\\x\nend";
        failed.Arguments = 12;  // a stray figure, which must not be written
        failed.MaxStoredUlps = 2;
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(AccuracyJson({}, {failed, good}));
        const nlohmann::ordered_json& row = json.at("rows").at(0);
        const nlohmann::ordered_json& ran = json.at("rows").at(1);
        EXPECT_EQ(row.at("routine"), "CwMid");
        EXPECT_EQ(row.at("precision"), PrecisionWord(c.Precision));
        EXPECT_EQ(row.at("form"), c.Form);
        EXPECT_EQ(row.at("error"), failed.Error);
        EXPECT_FALSE(ran.contains("error"));
        std::vector<std::string> keys, ranKeys;
        for (const auto& [key, value] : row.items()) {
            keys.push_back(key);
            if (key != "routine" && key != "precision" && key != "form" && key != "error") {
                EXPECT_TRUE(value.is_null()) << key;
            }
        }
        for (const auto& [key, value] : ran.items())
            ranKeys.push_back(key);
        ranKeys.insert(ranKeys.begin() + 3, "error");
        EXPECT_EQ(keys, ranKeys);
        const nlohmann::ordered_json& methods = json.at("context").at("arguments_method");
        EXPECT_EQ(methods.contains(PrecisionWord(c.Precision)), c.MethodOfThePrecision);
        EXPECT_EQ(methods.at("Double"), "sampled");
    }
}

// A row's largest errors come from the result kept at the worst argument:
// the table's four decimals and the JSON's exact string from the exact
// error (a routine that returns 0 where the long double's fourth decimal is
// wrong), figures that are no finite number as strings, an empty bin null.
TEST(AccuracyJson, LargestErrorsAreWrittenFromTheExactError)
{
    TAccuracyRow row;
    row.Routine = "Zero";
    row.Precision = TPrecision::Double;
    row.Arguments = 1;
    row.MaxStoredArgument = -0x1.76e90a81125e4p-1L;
    row.MaxStoredUlps = 5387231541861751.0068L;  // the long double's, as the check keeps it
    row.MaxStoredResult = 0;
    row.MaxUnroundedArgument = 0.5L;
    row.MaxUnroundedUlps = INFINITY;
    row.MaxUnroundedResult = NAN;
    row.Profile.SignificandBits = 53;
    row.Profile.MaxUlps.assign(ProfileBinCount(53), -1);  // every bin empty but one
    row.Profile.MaxUlps[1] = INFINITY;
    EXPECT_EQ(AccuracyCells(row)[3], "5387231541861751.0070");
    EXPECT_EQ(AccuracyCells(row)[8], "inf");

    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(AccuracyJson({}, {row})).at("rows").at(0);
    EXPECT_EQ(json.at("max_ulp_exact"), "5387231541861751.0070");
    EXPECT_EQ(json.at("unrounded_max_ulp"), "inf");
    EXPECT_EQ(json.at("unrounded_max_ulp_exact"), "inf");
    const nlohmann::ordered_json& bins = json.at("profile").at("in_x").at("max_ulp");
    EXPECT_TRUE(bins.at(0).is_null());
    EXPECT_EQ(bins.at(1), "inf");

    // A row made without the result there has its long double, and no
    // exact string.
    row.MaxStoredResult.reset();
    EXPECT_EQ(AccuracyCells(row)[3], "5387231541861751.0068");
    EXPECT_TRUE(nlohmann::ordered_json::parse(AccuracyJson({}, {row})).at("rows").at(0).at("max_ulp_exact").is_null());
}

// Every digit of the exact value and none beyond (the expected texts are
// Python's Decimal of the same fractions); strtold gives back the same 80
// bits (glibc converts both ways correctly rounded).
TEST(AccuracyJson, ExactDecimalHasEveryDigit)
{
    const struct {
        long double X;
        const char* Text;
    } cases[] = {
        // 1 - 475 2^-64, which a double reads as 1.0.
        {1 - 475 * 0x1p-64L, "0.9999999999999999742501984034692696923229959793388843536376953125"},
        {1 - 0x1p-64L, "0.9999999999999999999457898913757247782996273599565029144287109375"},
        {0.5L, "0.5"},
        {-0.0L, "-0"},
        {1.0L, "1"},
        {0.1 + 0.2, "0.3000000000000000444089209850062616169452667236328125"},
        {0x1p-149L,
         "1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125e-"
         "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ExactDecimal(c.X), c.Text);
        const long double back = std::strtold(c.Text, nullptr);
        EXPECT_EQ(ArgumentHex(TPrecision::Extended, back), ArgumentHex(TPrecision::Extended, c.X));
    }
    // The smallest subnormal: thousands of digits, ending in 5 as 2^-16445 does.
    const std::string tiny = ExactDecimal(-0x1p-16445L);
    EXPECT_EQ(tiny.substr(0, 12), "-3.645199531");
    EXPECT_EQ(tiny.substr(tiny.size() - 7), "5e-4951");
    EXPECT_EQ(ArgumentHex(TPrecision::Extended, std::strtold(tiny.c_str(), nullptr)),
              ArgumentHex(TPrecision::Extended, -0x1p-16445L));
}

}  // namespace

namespace {

// A run to nearest alone names no mode anywhere, as before there were
// modes; a run with a directed mode has a block per mode in the table (its
// heading, the wrong-side column, "–" to nearest) and in the Markdown, and
// "rounding" and "wrong_side" on every JSON row, a failed one's too.
TEST(AccuracyText, DirectedModesAreBlocksAndJsonKeysOnlyWhenAsked)
{
    TAccuracyRow nearest = QvDoubleRow();
    TAccuracyRow down = QvDoubleRow();
    down.Rounding = TRounding::Down;
    down.NotCorrectlyRounded = 40;
    down.WrongSide = 17;
    TAccuracyRow failed;
    failed.Routine = "CwMid";
    failed.Precision = TPrecision::Double;
    failed.Rounding = TRounding::Down;
    failed.Error = "it changed the x87 control word";

    const std::vector<TAccuracyRow> plain = {nearest};
    const std::string plainTable = AccuracyTableText(plain);
    EXPECT_EQ(plainTable.find("Rounding"), std::string::npos);
    EXPECT_EQ(plainTable.find("Wrong side"), std::string::npos);
    const nlohmann::json plainJson = nlohmann::json::parse(AccuracyJson({}, plain));
    EXPECT_FALSE(plainJson["rows"][0].contains("rounding"));
    EXPECT_FALSE(plainJson["rows"][0].contains("wrong_side"));

    const std::vector<TAccuracyRow> rows = {nearest, down, failed};
    const std::string table = AccuracyTableText(rows);
    const std::size_t nearestBlock = table.find(RoundingHeading(TRounding::Nearest) + "\n");
    const std::size_t downBlock = table.find("\n\n" + RoundingHeading(TRounding::Down) + "\n");
    ASSERT_EQ(nearestBlock, 0u) << table;
    ASSERT_NE(downBlock, std::string::npos) << table;
    const std::string first = table.substr(0, downBlock), second = table.substr(downBlock);
    EXPECT_NE(first.find("Wrong side"), std::string::npos);
    EXPECT_NE(second.find("Wrong side"), std::string::npos);
    EXPECT_EQ(first.find("CwMid"), std::string::npos);
    EXPECT_NE(second.find("CwMid"), std::string::npos);
    const std::vector<std::string> columns = AccuracyColumns(true);
    const auto wrongSide = std::find(columns.begin(), columns.end(), "Wrong side") - columns.begin();
    EXPECT_EQ(columns[wrongSide - 1], "Not correctly rounded");
    EXPECT_EQ(AccuracyCells(nearest, true)[wrongSide], "\u2013");
    EXPECT_EQ(AccuracyCells(down, true)[wrongSide], "17");
    EXPECT_EQ(AccuracyCells(down, true)[wrongSide - 1], "40");
    EXPECT_EQ(AccuracyCells(failed, true)[wrongSide], "\u2013");

    const nlohmann::json json = nlohmann::json::parse(AccuracyJson({}, rows));
    const char* const modes[] = {"nearest", "down", "down"};
    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(json["rows"][r]["rounding"], modes[r]);
        ASSERT_TRUE(json["rows"][r].contains("wrong_side"));
    }
    EXPECT_EQ(json["rows"][0]["wrong_side"], 0);
    EXPECT_EQ(json["rows"][1]["wrong_side"], 17);
    EXPECT_TRUE(json["rows"][2]["wrong_side"].is_null());
    // After the form, as the rows' other words come first.
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(AccuracyJson({}, rows));
    std::vector<std::string> order;
    for (const auto& item : ordered["rows"][1].items())
        order.push_back(item.key());
    EXPECT_EQ(std::find(order.begin(), order.end(), "rounding") - order.begin(), 3);

    const std::string markdown = platform::Report(*AccuracyReporters().at(1).Make("x.md"), TAccuracyContext{}, rows);
    EXPECT_NE(markdown.find(RoundingHeading(TRounding::Down)), std::string::npos);
    EXPECT_NE(markdown.find("| Wrong side |"), std::string::npos);
}

}  // namespace
