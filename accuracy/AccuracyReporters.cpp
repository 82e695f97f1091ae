/*
 * Turns the context and rows of an accuracy check into one finished text: the command line's
 * table, a Markdown document or JSON. A reporter is fed through Context and Rows and then builds
 * its whole output in Finish, so both must be called before it. The context is copied but the rows
 * are held by address, so the caller's vector has to stay alive and in place until Finish returns.
 * The table and the Markdown draw on the same text functions and differ in layout.
 */
#include "accuracy/AccuracyReporters.h"

#include "accuracy/AccuracyJson.h"
#include "accuracy/AccuracyText.h"
#include "platform/CLocaleFormat.h"
#include "platform/MarkdownTable.h"

#include <set>

namespace accuracy {
namespace {

// Below the legend: how each precision's arguments were chosen, and the
// time taken on how many threads, without their line ends.
std::vector<std::string> MethodAndTimeLines(const TAccuracyContext& context, const std::vector<TAccuracyRow>& rows)
{
    std::vector<std::string> lines;
    std::set<std::string> methods;
    // insert tells whether the text is new, so rows that share a method give one line, headed by
    // the precision of the first of them: four Double rows with one method give one line, not
    // four.
    for (const TAccuracyRow& row : rows)
        if (!row.Failed() && methods.insert(row.Method).second)
            lines.push_back(std::string(PrecisionWord(row.Precision)) + ": " + row.Method + ".");
    const int threads = context.Threads;
    lines.push_back(platform::FormatInCLocale("%.1f s on %d %s.", context.WallSeconds, threads,
                                              threads == 1 ? "thread" : "threads"));
    return lines;
}

class TRowsHolder : public TAccuracyReporter {
public:
    void Context(const TAccuracyContext& context) override { context_ = context; }
    void Rows(const std::vector<TAccuracyRow>& rows) override { rows_ = &rows; }

protected:
    TAccuracyContext context_;
    // Borrowed, and null until Rows is called; each Finish dereferences it without a test.
    const std::vector<TAccuracyRow>* rows_ = nullptr;
};

class TTableReporter : public TRowsHolder {
public:
    std::string Finish() override
    {
        const std::vector<TAccuracyRow>& rows = *rows_;
        std::string text = AccuracyTableText(rows);
        const std::string failures = AccuracyFailuresText(rows);
        if (!failures.empty())
            text += "\n" + failures;
        text += "\n" + AccuracyLegend(ShowsRounding(rows));
        for (const std::string& line : MethodAndTimeLines(context_, rows))
            text += line + "\n";
        return text;
    }
};

// GitHub-flavoured Markdown of what the table shows: the table with the
// text's cells, a list of the failed rows, the legend as a paragraph, and
// the methods and the time as a list.
class TMarkdownReporter : public TRowsHolder {
public:
    std::string Finish() override
    {
        const std::vector<TAccuracyRow>& rows = *rows_;
        const bool rounding = ShowsRounding(rows);
        std::string text;
        // A table per mode, under its heading, where the run had a directed one.
        for (const std::vector<TAccuracyRow>& block :
             rounding ? RoundingBlocks(rows) : std::vector<std::vector<TAccuracyRow>>{rows}) {
            // The block's first row gives the mode for the whole block. Without headings front()
            // is not reached, so an empty set of rows is no problem there.
            if (rounding)
                text += (text.empty() ? "" : "\n") + platform::MarkdownText(RoundingHeading(block.front().Rounding)) +
                        "\n\n";
            text += Table(block, rounding);
        }
        std::string failures;
        for (const TAccuracyRow& row : rows)
            if (row.Failed())
                failures += "- " +
                            platform::MarkdownText(row.Routine + " (" + PrecisionWord(row.Precision) +
                                                   ") failed: " + row.Error) +
                            "\n";
        if (!failures.empty())
            text += "\n" + failures;
        text += "\n";
        const std::string legend = AccuracyLegend(rounding);
        // Each pass takes one line and goes on behind its line end: two lines of two letters, 6
        // characters in all, are taken at 0 and 3, and the loop stops at 6. The legend must end
        // with a line end, because find otherwise gives npos, and npos + 1 wraps to 0.
        for (std::size_t begin = 0, end; begin < legend.size(); begin = end + 1) {
            end = legend.find('\n', begin);
            text += platform::MarkdownText(legend.substr(begin, end - begin)) + "\n";
        }
        text += "\n";
        for (const std::string& line : MethodAndTimeLines(context_, rows))
            text += "- " + platform::MarkdownText(line) + "\n";
        return text;
    }

private:
    static std::string Table(const std::vector<TAccuracyRow>& rows, bool wrongSide)
    {
        std::vector<std::string> header;
        for (const std::string& column : AccuracyColumns(wrongSide))
            header.push_back(platform::MarkdownText(column));
        // As the text aligns them: names, words and the hex pattern left.
        std::vector<bool> right;
        // Chosen by position, not by title: columns 0, 1 and 4 are left-aligned. A column put in
        // before the sixth in AccuracyColumns means changing these indices too.
        for (std::size_t i = 0; i < header.size(); ++i)
            right.push_back(!(i <= 1 || i == 4));
        std::vector<std::vector<std::string>> cells;
        for (const TAccuracyRow& row : rows) {
            cells.emplace_back();
            for (const std::string& cell : AccuracyCells(row, wrongSide))
                cells.back().push_back(platform::MarkdownText(cell));
        }
        return platform::MarkdownTable(header, right, cells);
    }
};

class TJsonReporter : public TRowsHolder {
public:
    std::string Finish() override { return AccuracyJson(context_, *rows_); }
};

}  // namespace

TAccuracyReporters AccuracyReporters()
{
    return {
        {"--json",
         [](const std::string&) -> std::unique_ptr<TAccuracyReporter> { return std::make_unique<TJsonReporter>(); }},
        {"--markdown", [](const std::string&) -> std::unique_ptr<TAccuracyReporter> {
             return std::make_unique<TMarkdownReporter>();
         }}};
}

std::unique_ptr<TAccuracyReporter> AccuracyTableReporter() { return std::make_unique<TTableReporter>(); }

}  // namespace accuracy
