// The long-option commands. A new one is one entry here: its options defined
// on the parser, bound to its record, returning the option that asks for it,
// and its function, which lives with the rest of its module and needs no
// window and no display.
//
// Long names only: a one-letter option would take an argument that the
// switches /C /B /V (a letter after "-" or "/") may mean. An option that only
// makes sense with its command says so with ->needs(option).
#include "LongCommands.h"

#include "VersionCommand.h"

std::vector<TLongCommand> LongCommands()
{
    return {
        MakeLongCommand<TVersionOptions>(
            [](CLI::App& parser, TVersionOptions& options) {
                return parser.add_flag("--version", options.Asked, "print the program's name and version, and exit");
            },
            RunVersionCommand),
    };
}
