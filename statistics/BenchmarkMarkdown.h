#pragma once
// The --benchmark table as GitHub-flavoured Markdown, for a README or a
// pull request: the figures of the text table (WriteBenchmarkTable) in its
// rows, order, columns and digits.
#include "statistics/BenchmarkContext.h"
#include "statistics/BenchmarkReport.h"

#include <string>

// The header lines as a list, the table (the rank with the tie's "=" and
// the lost processor's "*" as the text has them), and below it a list of
// the failed rows with their messages; every text escaped for Markdown.
std::string BenchmarkMarkdown(const TBenchmarkReport& report, const TBenchmarkContext& context);
