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
    const std::vector<std::size_t> order = BenchmarkTableOrder(report);
    std::vector<std::vector<std::string>> rows;
    for (const std::size_t i : order) {
        const TItemResult& r = report.Results[i];
        const TBenchmarkRow& row = report.Rows[r.Item.Row];
        std::vector<std::string> cells = {platform::MarkdownText(row.Routine), PrecisionWord(row.Precision),
                                          BenchmarkModeWord(r.Item.Mode)};
        const std::vector<std::string> figures = BenchmarkFigureCells(report, i);
        cells.insert(cells.end(), figures.begin(), figures.end());
        const TRank& rank = report.Ranks[i];
        cells.push_back(r.Failed() ? "-"
                                   : std::to_string(rank.Rank) + (rank.Tied ? "=" : "") +
                                         (ResultLostProcessor(r) ? " \\*" : ""));
        rows.push_back(std::move(cells));
    }
    text +=
        platform::MarkdownTable({"routine", "precision", "mode", "median", "min", "max", "cv %", "core cycles", "rank"},
                                {false, false, false, true, true, true, true, true, true}, rows);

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
