#pragma once
// The commands that long options run instead of the window, such as
// --version. Each is a record of its options and a plain function over that
// record, in a module of its own; the table in LongCommands.cpp lists them.
#include "SharedOptions.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

struct TLongCommand {
    // Defines the command's options on the parser and returns the one that
    // asks for the command.
    std::function<CLI::Option*(CLI::App&)> DefineOptions;
    // Runs the command on what the parser stored; its result is the
    // program's exit status.
    std::function<int(const TSharedOptions& shared)> Run;
    // The shared options it reads ("--json", "--csv", "--filter"); any other
    // given with it is an error.
    std::vector<std::string> Takes;
};

template <class TOptions>
using TDefineOptions = CLI::Option* (*)(CLI::App&, TOptions&);

// Binds a command's options to one record that its function then reads; the
// record type is named, MakeLongCommand<TOptions>(...), so that a lambda can
// define the options.
template <class TOptions>
TLongCommand MakeLongCommand(std::type_identity_t<TDefineOptions<TOptions>> defineOptions,
                             std::type_identity_t<int (*)(const TOptions&, const TSharedOptions&)> run,
                             std::vector<std::string> takes = {})
{
    auto options = std::make_shared<TOptions>();
    return {[options, defineOptions](CLI::App& parser) { return defineOptions(parser, *options); },
            [options, run](const TSharedOptions& shared) { return run(*options, shared); }, std::move(takes)};
}

// In the order --help lists them.
std::vector<TLongCommand> LongCommands();
