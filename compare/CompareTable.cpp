/*
 * Lays a comparison out as text cells and renders them as an aligned table or as Markdown.
 * CompareCells builds the header, the alignment flags and the rows once, and both renderers put
 * the legend before them and the explanation after. The header functions and the cell functions
 * are separate but have to agree: for each file they must append the same number of columns in the
 * same order, or figures land under the wrong heading. Nothing is computed anew here; ratios,
 * p-values and marks come ready in the cells.
 */
#include "compare/CompareTable.h"

#include "platform/MarkdownTable.h"
#include "statistics/PlainNumbers.h"

#include <algorithm>

namespace compare {
namespace {

const std::string Missing = "missing";
const std::string Failed = "failed";

// Files are numbered from 1 for the reader, so index 0 gives "[1]".
std::string Tag(std::size_t file) { return "[" + std::to_string(file + 1) + "]"; }

std::string OrNotRecorded(const std::string& text) { return text.empty() ? "not in the file" : text; }

std::string CountText(std::uint64_t count) { return std::to_string(count); }

// How many repetitions the file's rows have, which the U test needs: "5",
// "3 to 5", or none where the file holds aggregates alone.
std::string RepetitionsText(const TResultFile& file)
{
    // The flag tells the first counted row from the later ones, so that the minimum starts from a
    // real count and not from 0. Failed rows are left out, as they would pull it down to 0. Rows
    // with 3 and 5 repetitions give "3 to 5".
    std::size_t fewest = 0, most = 0;
    bool any = false;
    for (const TFileRow& row : file.Rows) {
        if (!row.Error.empty())
            continue;
        const std::size_t count = row.Benchmark.Repetitions.size();
        fewest = any ? std::min(fewest, count) : count;
        most = any ? std::max(most, count) : count;
        any = true;
    }
    if (!any)
        return "none measured";
    if (most == 0)
        return "none in the file (aggregates alone): no U test";
    return fewest == most ? std::to_string(most) : std::to_string(fewest) + " to " + std::to_string(most);
}

// One column for the first file and four for each later one, matching what BenchmarkCells appends.
void BenchmarkHeader(const TComparison& comparison, TCompareCells& cells)
{
    for (std::size_t f = 0; f < comparison.Files.size(); ++f) {
        cells.Header.push_back(Tag(f) + " median ns");
        cells.RightAligned.push_back(true);
        if (f == 0)
            continue;
        for (const char* name : {"/[1]", " p", " vs [1]"}) {
            cells.Header.push_back(Tag(f) + name);
            // The mark is a word and goes left, the numbers go right. The conversion to
            // std::string makes this a comparison of characters, not of pointers.
            cells.RightAligned.push_back(std::string(name) != " vs [1]");
        }
    }
}

// Three columns for the first file and five for each later one, the two "versus" columns being
// skipped for the baseline. AccuracyCells follows the same order.
void AccuracyHeader(const TComparison& comparison, TCompareCells& cells)
{
    for (std::size_t f = 0; f < comparison.Files.size(); ++f) {
        const bool against = f > 0;
        const struct {
            const char* name;
            bool right;
            bool versus;
        } columns[] = {{" max ulp", true, false},
                       {" vs [1]", false, true},
                       {" misrounded", true, false},
                       {" vs [1]", false, true},
                       {" worst argument", false, false}};
        for (const auto& c : columns) {
            if (c.versus && !against)
                continue;
            cells.Header.push_back(Tag(f) + c.name);
            cells.RightAligned.push_back(c.right);
        }
    }
}

void BenchmarkCells(const TCompareCell& cell, bool against, std::vector<std::string>& out)
{
    // The columns this file takes up. A missing or failed row puts its word in the first and fills
    // the rest with dashes, so the cells of the next file stay under their own headings.
    const std::size_t count = against ? 4 : 1;
    if (!cell.Row || !cell.Row->Error.empty()) {
        out.push_back(cell.Row ? Failed : Missing);
        out.insert(out.end(), count - 1, "-");
        return;
    }
    out.push_back(FixedText(cell.Row->Benchmark.Median, 3));
    if (!against)
        return;
    out.push_back(cell.Ratio ? FixedText(*cell.Ratio, 3) : "-");
    out.push_back(cell.PValue ? FixedText(*cell.PValue, 4) : "-");
    // A row without a mark gets an empty cell, not a dash: the dash is kept for figures that could
    // not be computed.
    out.push_back(MarkWord(cell.Speed));
}

void AccuracyCells(const TCompareCell& cell, bool against, std::vector<std::string>& out)
{
    // Has to equal the number of columns AccuracyHeader makes for the same file.
    const std::size_t count = against ? 5 : 3;
    if (!cell.Row || !cell.Row->Error.empty()) {
        out.push_back(cell.Row ? Failed : Missing);
        out.insert(out.end(), count - 1, "-");
        return;
    }
    const TAccuracyFigures& figures = cell.Row->Accuracy;
    // Four places keep the column narrow. Two files may therefore show the same figure beside a
    // "worse" or "better", since the mark comes from the full texts.
    out.push_back(RoundedDecimal(figures.MaxUlp, 4));
    if (against)
        out.push_back(MarkWord(cell.MaxUlp));
    out.push_back(CountText(figures.Misrounded));
    if (against)
        out.push_back(MarkWord(cell.Misrounded));
    out.push_back(figures.WorstArgumentHex.empty() ? "-" : figures.WorstArgumentHex);
}

// Characters of UTF-8 text, as a column's width counts them.
std::size_t Width(const std::string& text)
{
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter
    // such as "é" has width 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Padded(const std::string& text, std::size_t width, bool right)
{
    const std::size_t have = Width(text);
    // Also guards the subtraction below, which is unsigned and would wrap round for a text wider
    // than the column.
    if (have >= width)
        return text;
    const std::string pad(width - have, ' ');
    return right ? pad + text : text + pad;
}

std::vector<std::string> ExplanationLines(const TComparison& comparison)
{
    if (comparison.Kind == TFileKind::Benchmark)
        return {
            "median ns: the median real time per call over the file's repetitions; /[1]: that median over the "
            "first file's;",
            "p: the two-sided Mann-Whitney U test of the two files' repetitions (as --benchmark ranks rows);",
            "slower or faster where p < 0.05; - where a file has no repetitions or no time for the row."};
    return {
        "max ulp: the largest error of the stored result in ulps; misrounded: the arguments not correctly "
        "rounded;",
        "worst argument: where the largest error occurs; worse or better: against the first file."};
}

}  // namespace

std::string RoundedDecimal(const std::string& text, int decimals)
{
    // The rounding works on the characters, so no binary floating point can shift a digit. Without
    // a point, substr takes the whole text and the fraction is empty: "12" to 4 places becomes
    // "12.0000".
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Signs, exponents, words and a text starting with the point all fail this test and go back
    // unchanged.
    if (whole.empty() || !std::all_of(whole.begin(), whole.end(), isDigit) ||
        !std::all_of(fraction.begin(), fraction.end(), isDigit))
        return text;
    std::string kept = fraction.substr(0, std::min<std::size_t>(fraction.size(), decimals));
    kept.resize(decimals, '0');
    const std::string beyond = fraction.size() > static_cast<std::size_t>(decimals) ? fraction.substr(decimals) : "";
    // A tie is a 5 followed by nothing but zeros: "0.50005" to 4 places is returned whole, while
    // "0.500051" rounds up to "0.5001".
    const bool tie = !beyond.empty() && beyond[0] == '5' && beyond.find_first_not_of('0', 1) == std::string::npos;
    if (tie)
        return text;
    std::string digits = whole + kept;
    // Adds one in the last kept place and carries through the nines. "0.99996" gives the digits
    // 09999, which become 10000 and so "1.0000". For "9.99996" all the digits are nines, and a 1
    // is put in front: "10.0000".
    if (!beyond.empty() && beyond[0] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    // Counted from the end, because a carry may have made the whole part one digit longer.
    const std::size_t wholeDigits = digits.size() - decimals;
    return decimals > 0 ? digits.substr(0, wholeDigits) + "." + digits.substr(wholeDigits) : digits;
}

std::vector<std::string> FileLegendLines(const TComparison& comparison)
{
    std::vector<std::string> lines;
    for (std::size_t f = 0; f < comparison.Files.size(); ++f) {
        const TResultFile& file = comparison.Files[f];
        lines.push_back(Tag(f) + " " + file.Name + ": " + FileKindWord(file.Kind) +
                        "; processor: " + OrNotRecorded(file.Context.Processor) + "; core clock: " +
                        OrNotRecorded(file.Context.CoreClock) + "; date: " + OrNotRecorded(file.Context.Date) +
                        "; version: " + OrNotRecorded(file.Context.Version) +
                        (file.Kind == TFileKind::Benchmark ? "; repetitions: " + RepetitionsText(file) : ""));
    }
    return lines;
}

TCompareCells CompareCells(const TComparison& comparison)
{
    TCompareCells cells;
    cells.Header = {"routine", "precision", comparison.Kind == TFileKind::Benchmark ? "mode" : "rounding"};
    cells.RightAligned = {false, false, false};
    if (comparison.Kind == TFileKind::Benchmark)
        BenchmarkHeader(comparison, cells);
    else
        AccuracyHeader(comparison, cells);
    // The cells of a row stand in the order of the files, the same order in which the header
    // functions went through them.
    for (const TCompareRow& row : comparison.Rows) {
        std::vector<std::string> out = {row.Key.Routine, PrecisionWord(row.Key.Precision), row.Key.Mode};
        for (std::size_t f = 0; f < row.Cells.size(); ++f) {
            if (comparison.Kind == TFileKind::Benchmark)
                BenchmarkCells(row.Cells[f], f > 0, out);
            else
                AccuracyCells(row.Cells[f], f > 0, out);
        }
        cells.Rows.push_back(std::move(out));
    }
    return cells;
}

std::string CompareText(const TComparison& comparison)
{
    std::string out;
    for (const std::string& line : FileLegendLines(comparison))
        out += line + "\n";
    out += "\n";
    const TCompareCells cells = CompareCells(comparison);
    // Widths are settled over the header and all rows before any line is written. They are indexed
    // by the header's columns, so a row must not be longer than the header.
    std::vector<std::size_t> widths;
    for (const std::string& name : cells.Header)
        widths.push_back(Width(name));
    for (const std::vector<std::string>& row : cells.Rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], Width(row[c]));
    auto line = [&](const std::vector<std::string>& row) {
        std::string text;
        for (std::size_t c = 0; c < row.size(); ++c)
            text += (c > 0 ? "  " : "") + Padded(row[c], widths[c], cells.RightAligned[c]);
        // Drops the padding of the last column. For a line of blanks alone, find_last_not_of gives
        // npos, which plus 1 is 0, and the whole text goes.
        text.erase(text.find_last_not_of(' ') + 1);
        return text + "\n";
    };
    out += line(cells.Header);
    // One index serves both lists, as CompareCells makes exactly one row of text for each row of
    // the comparison, in order.
    for (std::size_t r = 0; r < cells.Rows.size(); ++r) {
        // A blank line between precisions and modes, as --benchmark groups them.
        if (r > 0 && (comparison.Rows[r].Key.Precision != comparison.Rows[r - 1].Key.Precision ||
                      comparison.Rows[r].Key.Mode != comparison.Rows[r - 1].Key.Mode))
            out += "\n";
        out += line(cells.Rows[r]);
    }
    out += "\n";
    for (const std::string& text : ExplanationLines(comparison))
        out += text + "\n";
    return out;
}

std::string CompareMarkdown(const TComparison& comparison)
{
    std::string out;
    for (const std::string& line : FileLegendLines(comparison))
        out += "- " + platform::MarkdownText(line) + "\n";
    out += "\n";
    // Column widths do not matter in Markdown, so the cells go out unpadded; only the alignment
    // flags are passed on with them.
    const TCompareCells cells = CompareCells(comparison);
    std::vector<std::string> header;
    for (const std::string& name : cells.Header)
        header.push_back(platform::MarkdownText(name));
    std::vector<std::vector<std::string>> rows;
    for (const std::vector<std::string>& row : cells.Rows) {
        std::vector<std::string> escaped;
        for (const std::string& cell : row)
            escaped.push_back(platform::MarkdownText(cell));
        rows.push_back(std::move(escaped));
    }
    out += platform::MarkdownTable(header, cells.RightAligned, rows);
    out += "\n";
    for (const std::string& text : ExplanationLines(comparison))
        out += platform::MarkdownText(text) + "\n";
    return out;
}

}  // namespace compare
