/*
 * Carries a comparison from its options to an exit status: it checks the result files asked for,
 * reads the inputs, hands them to compare::Compare, prints the table, writes the result files and
 * then applies the gates. What ends in status 2 on account of the inputs or the gates is settled
 * before the table is printed. Table, result files and gates all work on the one comparison, so a
 * failed gate changes the status but takes nothing back from the output.
 */
#include "CompareCommand.h"

#include "ComparePlot.h"

#include "compare/Comparison.h"

#include <cstdio>
#include <exception>
#include <iostream>

namespace {

// The rows of a failed gate on stderr, one a line after what the gate asks.
void SayFailedGate(const std::string& gate, const std::vector<std::string>& rows)
{
    // The gate's text goes in as an argument and not as the format, because the text for
    // --max-slowdown holds a % sign itself.
    std::fprintf(stderr, "arccos-bench: %s:\n", gate.c_str());
    for (const std::string& row : rows)
        std::fprintf(stderr, "  %s\n", row.c_str());
}

}  // namespace

compare::TCompareReporters CompareCommandReporters()
{
    // The picture joins the library's formats here, so --plot is written by the same
    // WriteResultFiles call as the others.
    compare::TCompareReporters reporters = compare::CompareReporters();
    reporters.push_back({"--plot", ComparePlotReporter});
    return reporters;
}

int RunCompareCommand(const TCompareCommandOptions& options)
{
    if (options.Files.size() < 2) {
        std::fprintf(stderr,
                     "arccos-bench: --compare needs two or more files, the first the one the others are "
                     "measured against\n");
        return 2;
    }
    // Checked before any input is read, so a clash costs no work and prints no table.
    if (const int status = platform::CheckResultFiles(options.Results, std::cerr); status != 0)
        return status;

    compare::TComparison comparison;
    // An EInputError from reading and one from comparing end alike in status 2; other exceptions
    // pass on to the caller.
    try {
        std::vector<compare::TResultFile> files;
        for (const std::string& name : options.Files) {
            compare::TResultFile file = compare::ReadResultFile(name);
            // Rows are dropped before Compare sees them, so table, files and gates leave out the
            // same routines. Keep is tested first, as calling an empty std::function throws.
            if (options.Keep)
                std::erase_if(file.Rows, [&](const compare::TFileRow& row) { return !options.Keep(row.Key.Routine); });
            files.push_back(std::move(file));
        }
        comparison = compare::Compare(std::move(files));
    } catch (const compare::EInputError& e) {
        std::fprintf(stderr, "arccos-bench: --compare: %s\n", e.what());
        return 2;
    }
    const bool benchmark = comparison.Kind == compare::TFileKind::Benchmark;
    if ((options.MaxSlowdown && !benchmark) || (options.MaxUlpIncrease && benchmark)) {
        std::fprintf(stderr, "arccos-bench: %s compares %s files; these are %s files\n",
                     options.MaxSlowdown ? "--max-slowdown" : "--max-ulp-increase",
                     benchmark ? "accuracy" : "benchmark", compare::FileKindWord(comparison.Kind));
        return 2;
    }

    // Standard output that holds a result file holds nothing else.
    std::FILE* const table = platform::OptionsOnStandardOutput(options.Results).empty() ? stdout : stderr;
    const compare::TCompareContext context;
    std::fputs(platform::Report(*compare::CompareTableReporter(), context, comparison).c_str(), table);
    // Flushed so that the table comes out ahead of the messages below, which go to stderr, when
    // both streams end in the same place.
    std::fflush(table);
    // A file that cannot be written ends the command before the gates, so no gate message appears
    // then.
    if (!platform::WriteResultFiles(options.Results, CompareCommandReporters(), context, comparison, std::cerr))
        return 1;

    // The gate messages name these two whatever lies between: with files a, b and c they speak of
    // c against a.
    const std::string first = comparison.Files.front().Name, last = comparison.Files.back().Name;
    bool passed = true;
    if (options.MaxSlowdown) {
        const std::vector<std::string> rows = compare::RowsSlowerBy(comparison, *options.MaxSlowdown);
        if (!rows.empty()) {
            SayFailedGate("--max-slowdown " + options.MaxSlowdownText + ": slower in " + last + " than in " + first +
                              " by more than " + options.MaxSlowdownText + " %, with p < 0.05",
                          rows);
            passed = false;
        }
    }
    // The parsed number only switches this gate on; the limit itself is handed over as the text
    // given.
    if (options.MaxUlpIncrease) {
        const std::vector<std::string> rows = compare::RowsLessAccurateBy(comparison, options.MaxUlpIncreaseText);
        if (!rows.empty()) {
            SayFailedGate("--max-ulp-increase " + options.MaxUlpIncreaseText + ": a max ulp in " + last +
                              " more than " + options.MaxUlpIncreaseText + " above the one in " + first,
                          rows);
            passed = false;
        }
    }
    return passed ? 0 : 1;
}
