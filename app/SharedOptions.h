#pragma once
// The options that more than one long command reads, defined once in the
// option table: where results go (--json, --csv), which rows are measured
// (--filter), and the routines added from outside (--sequence, --function,
// --list).
#include "ProgramArguments.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TSharedOptions {
    std::string JsonFile;  // none when empty
    std::string CsvFile;   // none when empty
    std::string PlotFile;  // none when empty; its extension is checked
    std::string Filter;    // an extended regular expression; every row when empty
    std::vector<std::string> Sequences;
    std::vector<std::string> Functions;
    bool List = false;
    // Seconds a call of a routine from outside may take in its worker
    // process before it counts as stuck; the program's limit when empty.
    std::string WorkerLimit;

    CLI::Option* JsonOption = nullptr;
    CLI::Option* CsvOption = nullptr;
    CLI::Option* PlotOption = nullptr;
    CLI::Option* FilterOption = nullptr;
};

// --worker-limit's seconds: above 0 and at most an hour, in any notation
// strtod reads; nothing for anything else.
std::optional<double> ParseWorkerLimit(const std::string& text);

// Defines the options on the parser, bound to `options`.
void DefineSharedOptions(CLI::App& parser, TSharedOptions& options);

// Whether a routine of that name is one the filter keeps: a match anywhere
// in the name, as grep finds one. Empty: every routine.
using TNameFilter = std::function<bool(const std::string& name)>;
// The filter of the text, or nothing (and the reason in `error`) for a text
// that is not a regular expression.
std::optional<TNameFilter> MakeNameFilter(const std::string& pattern, std::string& error);
