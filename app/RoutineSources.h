#pragma once
// The routines from outside named on the command line, brought into the
// program's registry before anything is measured.
#include "ProgramArguments.h"
#include "SharedOptions.h"

#include "variants/RoutineRegistry.h"

#include <optional>
#include <string>
#include <vector>

struct TRoutineSource {
    // A --sequence file (Sequence), a --function [NAME=]LIBRARY:SYMBOL:PRECISION
    // (LibraryFunction).
    TRoutineKind Kind = TRoutineKind::Sequence;
    std::string Text;
    // The option that gave it: "--sequence", "--function", "--library".
    std::string Option = "--sequence";
};

// The --sequence, --function and --library values in the order the
// arguments give them, the kinds interleaved as they stand.
std::vector<TRoutineSource> RoutineSourcesInOrder(const TArguments& arguments, const TSharedOptions& options);

// Checks and loads each source into the registry, in order. On the first
// that fails, says why on stderr and returns the exit status: 2 for a source
// that cannot be used as given (a file the assembler rejects, a library or
// symbol that is not there, a name already taken), 1 for a routine the check
// refused.
std::optional<int> AddRoutinesFromOutside(const std::vector<TRoutineSource>& sources, TRoutineRegistry& registry);

// --list: one line a routine, in the registry's order, as far as the filter
// keeps them: name, precision, source.
std::string RoutineListText(const TRoutineRegistry& registry, const TNameFilter& keep);
