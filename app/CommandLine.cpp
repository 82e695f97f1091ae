#include "CommandLine.h"

#include "HelpFormatter.h"
#include "LongCommands.h"
#include "RoutineSources.h"
#include "SharedOptions.h"

#include "platform/OptionValues.h"
#include "statistics/BenchmarkReport.h"
#include "variants/RoutineRegistry.h"
#include "worker/WorkerProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

const char* const ProgramName = "arccos-bench";

// In the shape help2man reads: the usage line, a paragraph that becomes the
// description, headed lists; CLI11 adds the options. The manual page's
// other sections (files, environment, exit status) are in data/.
const char* const UsageText =
    "Usage: arccos-bench [/C] [/B | /V] [OPTION]...\n"
    "\n"
    "Validate and benchmark inverse-cosine routines written as x87 instruction\n"
    "sequences. Without a switch, open the window.\n"
    "\n"
    "Switches:\n"
    "  /C    delete the validation log and the benchmark log first\n"
    "  /B    run Benchmark All, append its entry to the benchmark log, and exit\n"
    "  /V    run Validate All, append its entry to the validation log, and exit\n"
    "        (only when /B is absent)\n"
    "\n"
    "A switch is a letter after \"-\" or \"/\", in either case: -c is /C. Any\n"
    "other argument is ignored. The logs are in the working directory. Without a\n"
    "display, /B and /V run unattended, and /C alone deletes the logs and exits.\n"
    "\n"
    "A --sequence FILE is the body of one routine in GNU as syntax, Intel operand\n"
    "order without register prefixes, '#' starting a comment, named after the\n"
    "file's stem (letters, digits, '_'), assembled once per precision:\n"
    "  on entry the x87 stack is empty; LOAD_X pushes the argument at the\n"
    "  precision's full width and may be used more than once;\n"
    "  on exit ST(0) holds the result, unrounded, alone on the x87 stack; no ret;\n"
    "  the 112 bytes from rsp - 128 up to rsp - 16 are scratch memory; rsp, the\n"
    "  registers a System V function keeps, the control word and MXCSR stay.\n"
    "Every routine from outside is first run in a process of its own on fixed\n"
    "arguments and refused if it breaks these rules; --sequence needs 'as' and\n"
    "'ld' (Debian's binutils).\n"
    "\n"
    "The README and an example sequence (examples/HalfAngle.s) are in\n"
    "  " ARCCOS_DOC_DIR "/\n";

struct TParser {
    std::unique_ptr<CLI::App> App;
    std::unique_ptr<TSharedOptions> Shared = std::make_unique<TSharedOptions>();
    CLI::Option* List = nullptr;
    std::vector<TLongCommand> Commands;
    std::vector<CLI::Option*> Asks;  // per command, the option that asks for it
};

TParser MakeParser()
{
    TParser parser;
    parser.App = std::make_unique<CLI::App>("", ProgramName);
    CLI::App& app = *parser.App;
    app.formatter(std::make_shared<THelpFormatter>(UsageText));
    // Anything that is not one of our long options is left for the switches.
    app.allow_extras();
    app.set_help_flag("--help", "print this help and exit");
    // What the benchmark's table says, which its header leaves to this.
    app.footer(BenchmarkExplanation());

    DefineSharedOptions(app, *parser.Shared);
    parser.List = app.get_option("--list");

    parser.Commands = LongCommands();
    for (const TLongCommand& command : parser.Commands) {
        const std::size_t before = app.get_options().size();
        CLI::Option* asks = command.DefineOptions(app);
        const std::vector<CLI::Option*> all = app.get_options();
        for (std::size_t i = before; i < all.size(); ++i)
            if (!all[i]->get_snames().empty())
                throw std::logic_error("long option commands take long names only: " + all[i]->get_name());
        // A command's own options are listed under a heading of its own.
        for (std::size_t i = before; i < all.size(); ++i)
            if (all[i] != asks && all[i]->get_group() == "Options")
                all[i]->group("With " + asks->get_name());
        // One command per run, --list being one too.
        for (CLI::Option* other : parser.Asks)
            asks->excludes(other);
        asks->excludes(parser.List);
        parser.Asks.push_back(asks);
    }
    // As GNU tools do, the last of a repeated option counts; the options
    // that may be repeated (--sequence, --function) keep every value.
    for (CLI::Option* option : app.get_options())
        if (option->get_expected_max() == 1)
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    return parser;
}

// A shared option given to a command that does not read it, or without a
// command: what it needs, as the parser says it of a command's own options.
std::optional<std::string> MisplacedSharedOption(const TParser& parser, const CLI::Option* ran)
{
    std::vector<const CLI::Option*> shareds(parser.Shared->ResultOptionsDefined.begin(),
                                            parser.Shared->ResultOptionsDefined.end());
    shareds.push_back(parser.Shared->FilterOption);
    for (const CLI::Option* shared : shareds) {
        if (shared->count() == 0)
            continue;
        const std::string name = "--" + shared->get_lnames().front();
        std::string takers;
        bool taken = false;
        for (std::size_t i = 0; i < parser.Commands.size(); ++i) {
            const std::vector<std::string>& takes = parser.Commands[i].Takes;
            if (std::find(takes.begin(), takes.end(), name) == takes.end())
                continue;
            takers += (takers.empty() ? "" : " or ") + parser.Asks[i]->get_name();
            taken = taken || parser.Asks[i] == ran;
        }
        // --list shows what --filter keeps, and the message names it too.
        if (name == "--filter") {
            takers += " or --list";
            taken = taken || parser.List->count() > 0;
        }
        if (!taken)
            return name + " requires " + takers;
    }
    return std::nullopt;
}

// One of the switches /C /B /V, as the batch mode reads them.
bool IsSwitch(const std::string& argument)
{
    return argument.size() == 2 && (argument[0] == '-' || argument[0] == '/') &&
           std::string("CBVcbv").find(argument[1]) != std::string::npos;
}

bool IsListOption(const CLI::Option& option)
{
    const std::string type = option.get_type_name();
    return option.get_expected_max() > 1 && type.size() > 3 && type.compare(type.size() - 3, 3, "...") == 0;
}

// "--name=value" names "--name".
std::string OptionName(const std::string& argument) { return argument.substr(0, argument.find('=')); }

// The arguments as CLI11 is to read them, each option with its value in
// one argument, "--name=value". CLI11 reads "--flag=value" as the flag set
// to the value ("--version=false" unset it, and yet the command ran), and
// "--option=" as the option without its value, which it then took from the
// next argument ("--json= --benchmark" named the file "--benchmark"). So
// here a flag given a value is an error, and "--option=" is the option with
// an empty value, which its check then judges. As getopt_long does it, an
// option that takes a value takes the next argument, whatever it is
// ("--filter -x", "--json --"): CLI11 would take it for an option. Nothing
// after "--" is an option.
std::optional<std::string> SplitLongOptions(CLI::App& app, const TArguments& arguments, std::vector<std::string>& split)
{
    bool options = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--")
            options = false;
        if (i == 0 || !options || argument.compare(0, 2, "--") != 0 || argument == "--") {
            split.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        CLI::Option* option = app.get_option_no_throw(name);
        if (option == nullptr) {
            split.push_back(argument);
            continue;
        }
        const bool takesValue = option->get_expected_max() > 0;
        if (!takesValue) {
            if (equals != std::string::npos)
                return name + " takes no value";
            split.push_back(argument);
        } else if (equals != std::string::npos || i + 1 < arguments.size()) {
            const std::string value = equals != std::string::npos ? argument.substr(equals + 1) : arguments[++i];
            // CLI11 reads "--name=" as a name without its value.
            if (value.empty()) {
                split.push_back(name);
                split.push_back(value);
            } else {
                split.push_back(name + "=" + value);
            }
            // An option whose value is a list (its type "FILE...", as
            // --compare's) takes the arguments after its first value as
            // well, up to the next one that is an option or a switch, or
            // "--". The parser itself takes one value at a time: it would
            // take a switch for a file.
            if (IsListOption(*option))
                while (i + 1 < arguments.size() && !arguments[i + 1].empty() && arguments[i + 1][0] != '-' &&
                       !IsSwitch(arguments[i + 1]))
                    split.push_back(name + "=" + arguments[++i]);
        } else {
            const CLI::Validator* validator = option->get_validator();
            const std::string takes = validator != nullptr ? validator->get_name() : std::string();
            return name + " needs a value" + (takes.empty() ? "" : ": " + takes);
        }
    }
    return std::nullopt;
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", ProgramName, message.c_str(), ProgramName);
    return 2;
}

}  // namespace

std::optional<int> RunLongOptions(const TArguments& arguments)
{
    TParser parser = MakeParser();
    std::vector<std::string> split;
    if (const std::optional<std::string> wrong = SplitLongOptions(*parser.App, arguments, split))
        return UsageError(*wrong);
    std::vector<const char*> argv;
    for (const std::string& argument : split)
        argv.push_back(argument.c_str());
    if (argv.empty())
        argv.push_back(ProgramName);

    try {
        parser.App->parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        std::fputs(parser.App->help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }

    // What the parser left is the switches' business, up to a "--" after
    // which nothing is an option; a long option it left is one we lack.
    for (const std::string& argument : parser.App->remaining()) {
        if (argument == "--")
            break;
        if (argument.size() > 2 && argument.compare(0, 2, "--") == 0)
            return UsageError("unknown option '" + OptionName(argument) + "'");
    }

    std::optional<std::size_t> command;
    for (std::size_t i = 0; i < parser.Commands.size(); ++i)
        if (parser.Asks[i]->count() > 0)
            command = i;
    if (const std::optional<std::string> misplaced =
            MisplacedSharedOption(parser, command ? parser.Asks[*command] : nullptr))
        return UsageError(*misplaced);
    // A long command runs alone and ends the program: a switch beside it
    // would do nothing, which a script would take for done.
    if (command || parser.Shared->List) {
        const std::string asked = command ? parser.Asks[*command]->get_name() : "--list";
        for (const std::string& argument : parser.App->remaining())
            if (IsSwitch(argument))
                return UsageError("the switch " + argument + " cannot be given with " + asked +
                                  ", which runs on its own");
    }
    std::string filterError;
    const std::optional<TNameFilter> keep = MakeNameFilter(parser.Shared->Filter, filterError);
    if (!keep)
        return UsageError("--filter: " + filterError);

    if (!parser.Shared->WorkerLimit.empty()) {
        const std::optional<double> seconds = ParseWorkerLimit(parser.Shared->WorkerLimit);
        if (!seconds)
            return UsageError("--worker-limit: " +
                              platform::NotAllowedText(parser.Shared->WorkerLimit, "seconds above 0, at most 3600"));
        worker::SetProgressLimit(std::chrono::milliseconds(static_cast<long long>(std::ceil(*seconds * 1000))));
    }

    // Every measurement after this point, the window's included, sees the
    // routines from outside in the registry.
    if (const std::optional<int> failed =
            AddRoutinesFromOutside(RoutineSourcesInOrder(arguments, *parser.Shared), ArcCosRoutines()))
        return failed;

    if (parser.Shared->List) {
        std::fputs(RoutineListText(ArcCosRoutines(), *keep).c_str(), stdout);
        return 0;
    }
    if (command)
        return parser.Commands[*command].Run(*parser.Shared);
    return std::nullopt;
}

std::string HelpText() { return MakeParser().App->help(); }

std::vector<std::string> LongOptionNames()
{
    std::vector<std::string> names;
    const TParser parser = MakeParser();
    for (const CLI::Option* option : parser.App->get_options())
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    return names;
}
