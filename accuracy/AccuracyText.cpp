/*
 * Turns finished accuracy rows into text: a padded table, the lines for below it, and the single
 * figures and class keys behind them. AccuracyTableText splits the rows into one block per
 * rounding mode when a directed mode occurs, and TableText then lays out what AccuracyColumns and
 * AccuracyCells return. Those two must agree in order and length, since cells are matched to
 * headings by position alone. Nothing here measures a routine, but the largest errors are worked
 * out again from the argument and result a row holds. The functions keep no state between calls,
 * so they can be called in any order.
 */
#include "accuracy/AccuracyText.h"

#include "accuracy/ExactMeasure.h"
#include "platform/CLocaleFormat.h"
#include "platform/OptionValues.h"
#include "variants/PrecisionTraits.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace accuracy {

std::string ArgumentHex(TPrecision precision, long double x)
{
    // The longest text is the Extended one, 2 + 4 + 16 = 22 characters and the terminating zero.
    char text[32];
    switch (precision) {
    case TPrecision::Single:
        // The cast to float comes first because the pattern wanted is that of the narrower format.
        // It loses nothing as long as x is a Single value: -0.5 gives 0xBF000000.
        std::snprintf(text, sizeof text, "0x%08" PRIX32, std::bit_cast<std::uint32_t>(static_cast<float>(x)));
        break;
    case TPrecision::Double:
        std::snprintf(text, sizeof text, "0x%016" PRIX64, std::bit_cast<std::uint64_t>(static_cast<double>(x)));
        break;
    case TPrecision::Extended: {
        // An x87 long double keeps its significand in the first 8 bytes and sign and exponent in
        // the next 2. The rest of the object is padding with no defined value, so only these 10
        // bytes are read. For -1 they give 0xBFFF, then 8000000000000000.
        std::uint64_t significand;
        std::uint16_t signAndExponent;
        std::memcpy(&significand, &x, sizeof significand);
        std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signAndExponent);
        std::snprintf(text, sizeof text, "0x%04X%016" PRIX64, static_cast<unsigned>(signAndExponent), significand);
        break;
    }
    }
    return text;
}

std::string ArgumentDecimal(TPrecision precision, long double x)
{
    // The lambda's argument only carries the type of the precision; its value is not used.
    const int digits =
        ForPrecisionType(precision, [](auto zero) { return TPrecisionTraits<decltype(zero)>::DecimalDigits; });
    // The g conversion drops trailing zeros, so 0.5 is written as 0.5 and not filled up to the
    // full digit count.
    return platform::FormatInCLocale("%.*Lg", digits, x);
}

std::string UlpText(long double ulps)
{
    // This catches NaN as well as the infinities, so all of them read "inf".
    if (!std::isfinite(ulps))
        return "inf";
    return platform::FormatInCLocale("%.4Lf", ulps);
}

std::string MaxUlpText(const TAccuracyRow& row, bool unrounded, int decimals)
{
    const std::optional<long double>& result = unrounded ? row.MaxUnroundedResult : row.MaxStoredResult;
    // Without a result there is nothing to recompute from, so the row's long double is used.
    // UlpText has a fixed format: a request for 10 decimals still gives 4 here.
    if (!result)
        return decimals < 0 ? std::string() : UlpText(unrounded ? row.MaxUnroundedUlps : row.MaxStoredUlps);
    // The unrounded result is measured against a 64-bit significand whatever the row's precision,
    // so a Single routine's figure here is in much smaller ulps than its stored one.
    if (unrounded)
        return UlpErrorDecimal(row.MaxUnroundedArgument, *result, 64,
                               TPrecisionTraits<long double>::MinSubnormalExponent, decimals);
    return ForPrecisionType(row.Precision, [&](auto zero) {
        using TTraits = TPrecisionTraits<decltype(zero)>;
        return UlpErrorDecimal(row.MaxStoredArgument, *result, TTraits::SignificandBits, TTraits::MinSubnormalExponent,
                               decimals);
    });
}

namespace {

// U+2013, for a figure that is not there.
const std::string Missing = "\u2013";

// Characters of UTF-8 text: the bytes that do not continue a character.
std::size_t Width(const std::string& text)
{
    // The dash for a missing figure takes three bytes but one column, so padding by size() would
    // push its line out of step.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string MisroundedRateText(const TAccuracyRow& row)
{
    // The first class of these three that has arguments decides the rate, and later ones are not
    // added to it. The other classes are passed over because their arguments are picked specially
    // and would distort a rate meant for ordinary use. Skipping empty classes also keeps the
    // division below from dividing by zero.
    for (const TClassCount& c : row.Classes) {
        if ((c.Class != TArgumentClass::Random && c.Class != TArgumentClass::Floats &&
             c.Class != TArgumentClass::Range) ||
            c.Arguments == 0)
            continue;
        // Ten-thousandths of a percent, rounded to nearest (ties to even) in
        // integers: count 10^6 / n exactly. A count of at most 2^32 times
        // 2 10^6 stays below 2^64.
        const std::uint64_t scaled = c.NotCorrectlyRounded * 1000000u;
        std::uint64_t units = scaled / c.Arguments;
        const std::uint64_t remainder = scaled % c.Arguments;
        // With 3 misrounded of 2000000, scaled is 3000000, units 1 and the remainder 1000000: an
        // exact tie on an odd count, so units becomes 2 and the text 0.0002 %. With 1 of 2000000
        // the tie falls on 0, which is even and stays.
        if (2 * remainder > c.Arguments || (2 * remainder == c.Arguments && units % 2 == 1))
            ++units;
        char text[48];
        // The fraction needs its leading zeros: 230 units are 0 and 230, written 0.0230.
        std::snprintf(text, sizeof text, "%" PRIu64 ".%04" PRIu64 " %%", units / 10000, units % 10000);
        return text;
    }
    return Missing;
}

const char* ArgumentClassKey(TArgumentClass kind)
{
    switch (kind) {
    case TArgumentClass::Floats:
        return "floats";
    case TArgumentClass::Sweep:
        return "sweep";
    case TArgumentClass::HardRegion:
        return "hard_region";
    case TArgumentClass::Neighbours:
        return "neighbours";
    case TArgumentClass::Random:
        return "random";
    case TArgumentClass::BinadeEdges:
        return "binade_edges";
    case TArgumentClass::LocalSearch:
        return "local_search";
    case TArgumentClass::Range:
        // Range leaves the switch to share the final return, so every path returns a key.
        break;
    }
    return "range";
}

namespace {

// Where the wrong-side count goes: after "Not correctly rounded".
constexpr std::size_t WrongSideColumn = 7;

}  // namespace

std::vector<std::string> AccuracyColumns(bool wrongSide)
{
    std::vector<std::string> columns = {
        "Routine", "Precision",        "Arguments", "Max ulp", "at (hex)", "at (decimal)", "Not correctly rounded",
        "Rate",    "Unrounded max ulp"};
    // The column goes in before "Rate". AccuracyCells inserts at the same index, which keeps
    // headings and cells paired.
    if (wrongSide)
        columns.insert(columns.begin() + WrongSideColumn, "Wrong side");
    return columns;
}

std::vector<std::string> AccuracyCells(const TAccuracyRow& row, bool wrongSide)
{
    std::vector<std::string> cells;
    // Both branches must list nine cells in the order of AccuracyColumns. A failed row gets dashes
    // so that its unset figures can't be taken for measurements.
    if (row.Failed())
        cells = {platform::ShownText(row.Routine),
                 PrecisionWord(row.Precision),
                 Missing,
                 "failed",
                 Missing,
                 Missing,
                 Missing,
                 Missing,
                 Missing};
    else
        cells = {platform::ShownText(row.Routine),
                 PrecisionWord(row.Precision),
                 std::to_string(row.Arguments),
                 MaxUlpText(row, false),
                 ArgumentHex(row.Precision, row.MaxStoredArgument),
                 ArgumentDecimal(row.Precision, row.MaxStoredArgument),
                 std::to_string(row.NotCorrectlyRounded),
                 MisroundedRateText(row),
                 row.Unrounded ? MaxUlpText(row, true) : Missing};
    if (wrongSide)
        cells.insert(cells.begin() + WrongSideColumn,
                     row.Failed() || row.Rounding == TRounding::Nearest ? Missing : std::to_string(row.WrongSide));
    return cells;
}

bool ShowsRounding(const std::vector<TAccuracyRow>& rows)
{
    return std::any_of(rows.begin(), rows.end(),
                       [](const TAccuracyRow& row) { return row.Rounding != TRounding::Nearest; });
}

std::vector<std::vector<TAccuracyRow>> RoundingBlocks(const std::vector<TAccuracyRow>& rows)
{
    // The two vectors grow together: blocks[i] holds the rows whose mode is order[i]. Rows in the
    // modes Up, Nearest, Up give two blocks, Up with the first and third row, then Nearest.
    std::vector<TRounding> order;
    std::vector<std::vector<TAccuracyRow>> blocks;
    for (const TAccuracyRow& row : rows) {
        const auto found = std::find(order.begin(), order.end(), row.Rounding);
        if (found == order.end()) {
            order.push_back(row.Rounding);
            blocks.emplace_back();
        }
        // The position is searched again because push_back on order may have invalidated the
        // iterator found above.
        blocks[static_cast<std::size_t>(std::find(order.begin(), order.end(), row.Rounding) - order.begin())].push_back(
            row);
    }
    return blocks;
}

std::string RoundingHeading(TRounding rounding)
{
    switch (rounding) {
    case TRounding::Nearest:
        return "Rounding: nearest (ties to even; correct = arccos rounded to nearest)";
    case TRounding::Down:
        return "Rounding: down (toward -inf; correct = arccos rounded down)";
    case TRounding::Up:
        return "Rounding: up (toward +inf; correct = arccos rounded up)";
    case TRounding::Zero:
        break;
    }
    return "Rounding: zero (toward 0; correct = arccos rounded toward zero)";
}

std::string AccuracyLegend(bool rounding)
{
    // Empty for a run to nearest, so the legend then ends after the line on the C form.
    const std::string modes =
        rounding ? "In a mode, correct is arccos rounded in that direction; a correct directed result lies below\n"
                   "1 ulp. Wrong side: above arccos rounding down or toward zero, below it rounding up.\n"
                 : "";
    return "Reference: GNU MPFR's arccos, correctly rounded. Max ulp: the result stored in its precision.\n"
           "Rate: the share not correctly rounded among the random arguments (Single: among every float),\n"
           "as ordinary use meets it. Unrounded: the result as returned, in ulps of a 64-bit significand;\n"
           "" +
           Missing + " for a routine of the C form, which returns a value of its precision.\n" + modes;
}

namespace {

std::string TableText(const std::vector<TAccuracyRow>& rows, bool wrongSide)
{
    // The headings are the first line, so they count towards the widths, and lines.front() exists
    // even when there are no rows.
    std::vector<std::vector<std::string>> lines{AccuracyColumns(wrongSide)};
    for (const TAccuracyRow& row : rows)
        lines.push_back(AccuracyCells(row, wrongSide));
    std::vector<std::size_t> widths(lines.front().size(), 0);
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], Width(line[i]));
    // Names and words to the left, numbers to the right.
    auto leftAligned = [](std::size_t column) { return column <= 1 || column == 4; };
    std::string text;
    for (const auto& line : lines) {
        std::string out;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Each width is the maximum over all lines, so this difference can't go below zero.
            const std::string pad(widths[i] - Width(line[i]), ' ');
            if (i > 0)
                out += "  ";
            out += leftAligned(i) ? line[i] + pad : pad + line[i];
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        text += out + "\n";
    }
    return text;
}

}  // namespace

std::string AccuracyTableText(const std::vector<TAccuracyRow>& rows)
{
    if (!ShowsRounding(rows))
        return TableText(rows, false);
    std::string text;
    for (const std::vector<TAccuracyRow>& block : RoundingBlocks(rows)) {
        // Only blocks after the first get an empty line before them.
        if (!text.empty())
            text += "\n";
        // RoundingBlocks creates a block only when it has a row to put in it, so front() is valid.
        // The wrong-side column is asked for in every block, nearest included, to give all blocks
        // the same columns.
        text += RoundingHeading(block.front().Rounding) + "\n" + TableText(block, true);
    }
    return text;
}

std::string AccuracyFailuresText(const std::vector<TAccuracyRow>& rows)
{
    std::string text;
    for (const TAccuracyRow& row : rows)
        if (row.Failed())
            text += platform::ShownText(row.Routine) + " (" + PrecisionWord(row.Precision) + ") failed: " + row.Error +
                    "\n";
    return text;
}

bool AnyAccuracyRowFailed(const std::vector<TAccuracyRow>& rows)
{
    // False for an empty list.
    return std::any_of(rows.begin(), rows.end(), [](const TAccuracyRow& row) { return row.Failed(); });
}

}  // namespace accuracy
