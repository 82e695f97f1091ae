/*
 * Matches the rows of several result files and judges each later file against the first. Compare
 * collects the distinct keys, sorts them, and gives each row one cell per file, with the first
 * file's cell as the baseline for the others. The two gates then read a finished comparison and
 * look only at the first and last cells of a row. Errors in ulps stay decimal texts and are
 * compared and added digit by digit, as differences far behind the point matter; long double
 * serves only for other notations.
 */
#include "compare/Comparison.h"

#include "statistics/MannWhitney.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace compare {
namespace {

// The benchmark's modes in the table's order; any other after them.
int ModeOrder(const std::string& mode)
{
    // Used only for sorting. Modes other than these two share one rank, so the stable sort leaves
    // them in the order of the files.
    if (mode == "throughput")
        return 0;
    if (mode == "latency")
        return 1;
    return 2;
}

// False both for a row the file lacks and for one whose measurement failed; the comparisons and
// the accuracy gate rest on it before reading figures.
bool HasFigures(const TCompareCell& cell) { return cell.Row && cell.Row->Error.empty(); }

void CompareBenchmark(const TCompareCell& first, TCompareCell& cell)
{
    if (!HasFigures(first) || !HasFigures(cell))
        return;
    const TBenchmarkFigures& a = first.Row->Benchmark;
    const TBenchmarkFigures& b = cell.Row->Benchmark;
    // A first median of 0 leaves the ratio empty instead of dividing by it, and without a ratio
    // there is no mark either.
    if (a.Median > 0)
        cell.Ratio = b.Median / a.Median;
    if (a.Repetitions.empty() || b.Repetitions.empty())
        return;
    cell.PValue = MannWhitneyPValue(a.Repetitions, b.Repetitions);
    // The p-value says only that the samples differ; the ratio gives the direction. Medians of 10
    // and 12 ns give 1.2, so Slower if p is below the level. The test ranks all repetitions, so p
    // can be small while the medians are equal, and then no mark is set.
    if (*cell.PValue < MannWhitneyLevel && cell.Ratio && *cell.Ratio != 1)
        cell.Speed = *cell.Ratio > 1 ? TMark::Slower : TMark::Faster;
}

// Expects the order of the later file's error against the first's, so a positive one is Worse. No
// order, as with a "nan", gives no mark.
TMark Versus(std::optional<int> order)
{
    if (!order || *order == 0)
        return TMark::None;
    return *order > 0 ? TMark::Worse : TMark::Better;
}

void CompareAccuracy(const TCompareCell& first, TCompareCell& cell)
{
    if (!HasFigures(first) || !HasFigures(cell))
        return;
    const TAccuracyFigures& a = first.Row->Accuracy;
    const TAccuracyFigures& b = cell.Row->Accuracy;
    // The later file goes first: swapping the arguments would swap Worse and Better.
    cell.MaxUlp = Versus(CompareUlps(b.MaxUlp, a.MaxUlp));
    if (a.Misrounded != b.Misrounded)
        cell.Misrounded = b.Misrounded > a.Misrounded ? TMark::Worse : TMark::Better;
}

// Digits before and after the point of a plain decimal ("0.5", "12",
// ".25"); false for anything else (an exponent, a sign).
bool SplitDecimal(const std::string& text, std::string& whole, std::string& fraction)
{
    const std::size_t point = text.find('.');
    whole = text.substr(0, point);
    fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Refuses an empty text and a lone point, while "12." and ".25" pass.
    if (whole.empty() && fraction.empty())
        return false;
    if (!digits(whole) || !digits(fraction))
        return false;
    // Strips the zeros that carry no value, so that equal numbers give equal parts: "007.50"
    // becomes "7" and "5", and "0.0" two empty strings. CompareUlps needs this to compare whole
    // parts by length. A part of zeros alone is not found and comes out empty.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    fraction.erase(std::min(fraction.find_last_not_of('0') + 1, fraction.size()));
    return true;
}

std::optional<long double> UlpValue(const std::string& text)
{
    if (text == "inf")
        return HUGE_VALL;
    if (text.empty() || text == "nan")
        return std::nullopt;
    // The files are written in the C locale whatever the user's is.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    const long double value = strtold_l(text.c_str(), &end, c);
    freelocale(c);
    // The whole text has to be consumed, so a number with something after it counts as no number.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// The sum of two plain decimals, digit by digit.
std::string AddedDecimals(const std::string& a, const std::string& b)
{
    // The results of the splits are not checked, so both texts must be plain decimals already. The
    // whole parts are padded on the left and the fractions on the right, which lines up the points
    // and makes both digit strings equally long.
    std::string wholeA, fractionA, wholeB, fractionB;
    SplitDecimal(a, wholeA, fractionA);
    SplitDecimal(b, wholeB, fractionB);
    const std::size_t fractionDigits = std::max(fractionA.size(), fractionB.size());
    const std::size_t wholeDigits = std::max(wholeA.size(), wholeB.size());
    fractionA.resize(fractionDigits, '0');
    fractionB.resize(fractionDigits, '0');
    const std::string x = std::string(wholeDigits - wholeA.size(), '0') + wholeA + fractionA;
    const std::string y = std::string(wholeDigits - wholeB.size(), '0') + wholeB + fractionB;
    std::string sum(x.size(), '0');
    int carry = 0;
    // From the last digit to the first. For "0.5" and "0.75" the strings are 50 and 75, the sum is
    // 25 with a carry, and the 1 put in front gives 125; two fraction digits then make it "1.25".
    for (std::size_t i = x.size(); i-- > 0;) {
        const int digit = (x[i] - '0') + (y[i] - '0') + carry;
        sum[i] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    if (carry)
        sum.insert(sum.begin(), '1');
    const std::size_t point = sum.size() - fractionDigits;
    return (point == 0 ? "0" : sum.substr(0, point)) + (fractionDigits ? "." + sum.substr(point) : "");
}

// A bound as a plain decimal: as written where it is one ("0.1" is a
// tenth, not the double nearest it), else the exact decimal of the double
// it reads as ("1e-3"); empty for no finite number of 0 or more.
std::string PlainDecimal(const std::string& text)
{
    std::string whole, fraction;
    if (SplitDecimal(text, whole, fraction))
        return text;
    const std::optional<long double> value = UlpValue(text);
    // The empty result tells RowsLessAccurateBy that it cannot add the bound digit by digit.
    if (!value || !std::isfinite(*value) || *value < 0)
        return {};
    // A double has at most 1074 binary places, each one decimal place.
    char buffer[1200];
    // printf takes its decimal point from the locale, and a comma would not pass SplitDecimal.
    // uselocale changes the calling thread alone, and the previous locale must be back in place
    // before this one is freed.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = uselocale(c);
    // Beside 1074 places the buffer has room for 124 whole digits. A longer value is cut short,
    // but a double of that size is a whole number, so only zeros are lost.
    std::snprintf(buffer, sizeof buffer, "%.1074f", static_cast<double>(*value));
    uselocale(previous);
    freelocale(c);
    return buffer;
}

}  // namespace

const char* MarkWord(TMark mark)
{
    switch (mark) {
    case TMark::Slower:
        return "slower";
    case TMark::Faster:
        return "faster";
    case TMark::Worse:
        return "worse";
    case TMark::Better:
        return "better";
    case TMark::None:
        break;
    }
    return "";
}

std::optional<int> CompareUlps(const std::string& a, const std::string& b)
{
    // Infinity is settled on the texts first, as it has no digits to split. Against "nan" it has
    // no order.
    if (a == "inf" || b == "inf") {
        if (a == "nan" || b == "nan")
            return std::nullopt;
        return a == b ? 0 : a == "inf" ? 1 : -1;
    }
    std::string wholeA, fractionA, wholeB, fractionB;
    if (SplitDecimal(a, wholeA, fractionA) && SplitDecimal(b, wholeB, fractionB)) {
        // With leading zeros gone, the longer whole part is the larger number: "10" beats "9",
        // which a plain string comparison would get wrong. At equal length the order of the
        // characters is the order of the numbers.
        if (wholeA.size() != wholeB.size())
            return wholeA.size() < wholeB.size() ? -1 : 1;
        if (wholeA != wholeB)
            return wholeA < wholeB ? -1 : 1;
        // At equal width the fractions compare as numbers do: "0.5" against "0.5000000001" becomes
        // 5000000000 against 5000000001 and gives -1, however many digits there are.
        const std::size_t width = std::max(fractionA.size(), fractionB.size());
        fractionA.resize(width, '0');
        fractionB.resize(width, '0');
        return fractionA == fractionB ? 0 : fractionA < fractionB ? -1 : 1;
    }
    // A figure of a row put together by hand, in any notation.
    const std::optional<long double> x = UlpValue(a), y = UlpValue(b);
    if (!x || !y)
        return std::nullopt;
    return *x == *y ? 0 : *x < *y ? -1 : 1;
}

TComparison Compare(std::vector<TResultFile> files)
{
    TComparison comparison;
    // No files give an empty comparison; front() below needs at least one.
    if (files.empty())
        return comparison;
    comparison.Kind = files.front().Kind;
    for (const TResultFile& file : files)
        if (file.Kind != comparison.Kind)
            throw EInputError(
                file.Name + ": " + (file.Kind == TFileKind::Benchmark ? "a" : "an") + " " + FileKindWord(file.Kind) +
                " file beside " + (comparison.Kind == TFileKind::Benchmark ? "a" : "an") + " " +
                FileKindWord(comparison.Kind) + " file (" + files.front().Name + "): compare files of one kind");

    std::vector<TRowKey> keys;
    for (const TResultFile& file : files)
        for (const TFileRow& row : file.Rows)
            if (std::find(keys.begin(), keys.end(), row.Key) == keys.end())
                keys.push_back(row.Key);
    // The sort has to be stable: routines of equal precision and mode keep the order in which the
    // files first name them. Precisions follow the order of their enumerators.
    std::stable_sort(keys.begin(), keys.end(), [](const TRowKey& a, const TRowKey& b) {
        if (a.Precision != b.Precision)
            return a.Precision < b.Precision;
        return ModeOrder(a.Mode) < ModeOrder(b.Mode);
    });

    for (const TRowKey& key : keys) {
        TCompareRow row;
        row.Key = key;
        for (const TResultFile& file : files) {
            // A cell is added even when the file lacks the row, so that cell f always belongs to
            // file f.
            TCompareCell cell;
            for (const TFileRow& fileRow : file.Rows)
                if (fileRow.Key == key)
                    cell.Row = fileRow;
            // Empty only for the first file, which is the baseline and is not compared with
            // itself.
            if (!row.Cells.empty()) {
                if (comparison.Kind == TFileKind::Benchmark)
                    CompareBenchmark(row.Cells.front(), cell);
                else
                    CompareAccuracy(row.Cells.front(), cell);
            }
            row.Cells.push_back(std::move(cell));
        }
        comparison.Rows.push_back(std::move(row));
    }
    // Moved only now, since the loops above still read the files.
    comparison.Files = std::move(files);
    return comparison;
}

std::vector<std::string> RowsSlowerBy(const TComparison& comparison, double percent)
{
    std::vector<std::string> rows;
    if (comparison.Kind != TFileKind::Benchmark || comparison.Files.size() < 2)
        return rows;
    for (const TCompareRow& row : comparison.Rows) {
        const TCompareCell& last = row.Cells.back();
        // Speed is Slower only below the significance level, so a large but uncertain slowdown
        // passes. A ratio of 1.2 is 20 per cent and exceeds a limit of 10; files between the first
        // and the last are not looked at.
        if (last.Speed == TMark::Slower && last.Ratio && (*last.Ratio - 1) * 100 > percent)
            rows.push_back(RowName(row.Key));
    }
    return rows;
}

std::vector<std::string> RowsLessAccurateBy(const TComparison& comparison, const std::string& ulps)
{
    std::vector<std::string> rows;
    if (comparison.Kind != TFileKind::Accuracy || comparison.Files.size() < 2)
        return rows;
    const std::string bound = PlainDecimal(ulps);
    for (const TCompareRow& row : comparison.Rows) {
        const TCompareCell& first = row.Cells.front();
        const TCompareCell& last = row.Cells.back();
        if (!HasFigures(first) || !HasFigures(last))
            continue;
        const std::string& before = first.Row->Accuracy.MaxUlp;
        const std::string& after = last.Row->Accuracy.MaxUlp;
        // Where the first file has no number there is nothing to exceed, so the row passes
        // whatever the last file holds.
        if (!UlpValue(before))
            continue;
        // The order of the cases matters: once "nan" and "inf" are dealt with, both figures are
        // finite texts. An "inf" after a finite error exceeds any bound, and after an "inf" no
        // number does. With "0.5" before and a bound of "0.1", "0.6" passes and "0.6000000001"
        // does not, a border that binary subtraction could miss.
        bool exceeds;
        std::string whole, fraction;
        if (!UlpValue(after))
            exceeds = true;  // a nan after a number
        else if (before == "inf" || after == "inf")
            exceeds = before != after && after == "inf";
        else if (SplitDecimal(before, whole, fraction) && !bound.empty())
            exceeds = CompareUlps(after, AddedDecimals(before, bound)).value_or(0) > 0;
        else  // a figure of a row put together by hand, in any notation
            exceeds = *UlpValue(after) - *UlpValue(before) > *UlpValue(ulps);
        if (exceeds)
            rows.push_back(RowName(row.Key));
    }
    return rows;
}

}  // namespace compare
