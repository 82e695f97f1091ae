#pragma once
// The options that more than one long command reads, defined once in the
// option table: where results go (--json, --csv), which rows are measured
// (--filter), and the routines added from outside (--sequence, --function,
// --list).
#include "ProgramArguments.h"

#include "platform/ResultReporter.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A result option: its name, its help, what its FILE is, and any check of
// the name beyond that (the picture's extension) that the parser makes.
struct TResultOption {
    std::string Name;  // "--json"
    std::string Help;
    std::string Takes;
    std::function<std::string(const std::string& file)> NameError;
};

// Every result option, in the order --help lists them and their files are
// written. A command takes those its reporters write.
const std::vector<TResultOption>& ResultOptions();

struct TSharedOptions {
    // By ResultOptions(): each one's FILE, none when empty.
    std::vector<std::string> ResultFiles;
    std::string Filter;  // an extended regular expression; every row when empty
    std::vector<std::string> Sequences;
    std::vector<std::string> Functions;
    std::vector<std::string> Libraries;
    bool List = false;
    // Seconds a call of a routine from outside may take in its worker
    // process before it counts as stuck; the program's limit when empty.
    std::string WorkerLimit;

    // By ResultOptions().
    std::vector<CLI::Option*> ResultOptionsDefined;
    CLI::Option* FilterOption = nullptr;

    // The files given, in the order of ResultOptions().
    std::vector<platform::TResultFile> Results() const;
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
