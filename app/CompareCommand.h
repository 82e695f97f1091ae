#pragma once
// --compare FILE...: result files of --benchmark or of --accuracy side by
// side in one table on stdout, optionally as JSON, Markdown and a picture
// too, with the gates a CI fails on; measures nothing.
#include "compare/CompareReporters.h"
#include "platform/ResultReporter.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TCompareCommandOptions {
    std::vector<std::string> Files;
    // --max-slowdown's per cent and --max-ulp-increase's ulps, and each as
    // given, for the message of a failed gate.
    std::optional<double> MaxSlowdown;
    std::optional<long double> MaxUlpIncrease;
    std::string MaxSlowdownText, MaxUlpIncreaseText;
    std::vector<platform::TResultFile> Results;
    // Which routines' rows, by name; every one when empty.
    std::function<bool(const std::string&)> Keep;
};

// 0 when the table was printed and the files written; 2 for fewer than two
// files, a file that cannot be read, is malformed, is neither kind or of
// another kind than the first, a gate of the other kind, or result files
// that clash, each before anything is written; 1 when a result file cannot
// be written, and 1 when a gate fails, after everything is written, the
// rows that fail it on stderr.
int RunCompareCommand(const TCompareCommandOptions& options);

// The formats --compare writes: the JSON, the Markdown and the picture.
compare::TCompareReporters CompareCommandReporters();
