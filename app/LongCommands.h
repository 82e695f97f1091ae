#pragma once
// The commands that long options run instead of the window, such as
// --version. Each is a record of its options and a plain function over that
// record, in a module of its own; the table in LongCommands.cpp lists them.
#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

struct TLongCommand {
    // Defines the command's options on the parser and returns the one that
    // asks for the command.
    std::function<CLI::Option*(CLI::App&)> DefineOptions;
    // Runs the command on what the parser stored; its result is the
    // program's exit status.
    std::function<int()> Run;
};

template <class TOptions>
using TDefineOptions = CLI::Option* (*)(CLI::App&, TOptions&);

// Binds a command's options to one record that its function then reads; the
// record type is named, MakeLongCommand<TOptions>(...), so that a lambda can
// define the options.
template <class TOptions>
TLongCommand MakeLongCommand(std::type_identity_t<TDefineOptions<TOptions>> defineOptions,
                             std::type_identity_t<int (*)(const TOptions&)> run)
{
    auto options = std::make_shared<TOptions>();
    return {[options, defineOptions](CLI::App& parser) { return defineOptions(parser, *options); },
            [options, run] { return run(*options); }};
}

// In the order --help lists them.
std::vector<TLongCommand> LongCommands();
