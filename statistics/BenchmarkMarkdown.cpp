#include "statistics/BenchmarkMarkdown.h"

#include "platform/MarkdownTable.h"

std::string BenchmarkMarkdown(const TBenchmarkReport& report, const TBenchmarkContext& context)
{
    std::string text;
    for (const std::string& line : BenchmarkHeaderLines(report, context))
        text += "- " + platform::MarkdownText(line) + "\n";
    text += "\n";

    // A Markdown table has no empty rows: the groups that the text sets
    // apart by a blank line follow each other, told apart by their
    // precision and mode.
    TBenchmarkTableCells table = BenchmarkTableCells(report);
    for (std::vector<std::string>& cells : table.Rows)
        for (std::string& cell : cells)
            cell = platform::MarkdownText(cell);
    text += platform::MarkdownTable(table.Headings, table.RightAligned, table.Rows);
    if (BenchmarkShowsLanes(report))
        text += "\n" + platform::MarkdownText(BenchmarkLanesNote()) + "\n";
    const std::vector<std::size_t>& order = table.Results;

    if (AnyResultFailed(report)) {
        text += "\n";
        for (const std::size_t i : order) {
            const TItemResult& r = report.Results[i];
            if (!r.Failed())
                continue;
            const TBenchmarkRow& row = report.Rows[r.Item.Row];
            text += "- " +
                    platform::MarkdownText(row.Routine + ' ' + PrecisionWord(row.Precision) + ' ' +
                                           BenchmarkModeWord(r.Item.Mode) + " failed: " + r.Error) +
                    "\n";
        }
    }
    return text;
}
