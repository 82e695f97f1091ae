#pragma once
// The comparison as the command line prints it and as Markdown: a legend of
// the files with their contexts, then one table whose cells both formats
// take from CompareCells, so the two show the same figures.
#include "compare/Comparison.h"

#include <string>
#include <vector>

namespace compare {

// A line per file, "[2] after.json: benchmark; processor ...; core clock
// ...; date ...; version ...", what the file does not hold said so; a
// benchmark file's line ends in its rows' count of repetitions.
std::vector<std::string> FileLegendLines(const TComparison& comparison);

struct TCompareCells {
    std::vector<std::string> Header;
    std::vector<bool> RightAligned;
    std::vector<std::vector<std::string>> Rows;
};

// The routine, precision and mode, then for each file its figures (a
// benchmark's median in ns; an accuracy row's max ulp, misrounded count and
// worst argument) and, for each file after the first, what they are
// against the first's (the ratio of medians, the p-value and its mark; the
// marks of the max ulp and the count). "missing" where a file has no such
// row, "failed" where its measurement failed.
TCompareCells CompareCells(const TComparison& comparison);

// The decimal text to `decimals` places, correctly rounded: the text is
// itself rounded, so where its digits beyond those places are a tie
// ("5000") it is left whole, as the only figure known right. Any other
// text ("inf", "nan") as it stands.
std::string RoundedDecimal(const std::string& text, int decimals);

// The legend, a blank line, the table, and what the columns mean.
std::string CompareText(const TComparison& comparison);

// The same as GitHub-flavoured Markdown.
std::string CompareMarkdown(const TComparison& comparison);

// The figures and marks as JSON.
std::string CompareJson(const TComparison& comparison);

}  // namespace compare
