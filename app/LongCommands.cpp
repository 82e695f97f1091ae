// The long-option commands. A new one is one entry here: its options defined
// on the parser, bound to its record, returning the option that asks for it,
// and its function, which lives with the rest of its module and needs no
// window and no display.
//
// Long names only: a one-letter option would take an argument that the
// switches /C /B /V (a letter after "-" or "/") may mean. An option that only
// makes sense with its command says so with ->needs(option).
#include "LongCommands.h"

#include "AccuracyCommand.h"
#include "VersionCommand.h"

#include "accuracy/SampleArguments.h"
#include "benchmark/BenchmarkCommand.h"

#include <string>

std::vector<TLongCommand> LongCommands()
{
    return {
        MakeLongCommand<TVersionOptions>(
            [](CLI::App& parser, TVersionOptions& options) {
                return parser.add_flag("--version", options.Asked, "print the program's name and version, and exit");
            },
            [](const TVersionOptions& options, const TSharedOptions&) { return RunVersionCommand(options); }),
        MakeLongCommand<TBenchmarkOptions>(
            [](CLI::App& parser, TBenchmarkOptions& options) {
                CLI::Option* asks = parser.add_flag(
                    "--benchmark", options.Asked,
                    "time every routine and the C library's acosf/acos/acosl in a table, and exit");
                auto checked = [](auto parse, const char* what) {
                    return CLI::Validator(
                        [parse, what](std::string& text) { return parse(text) ? std::string() : what; }, "");
                };
                parser.add_option("--repetitions", options.Repetitions, "repetitions of each row, round robin (5)")
                    ->type_name("N")
                    ->check(checked(ParseRepetitions, "a whole number from 1 to 1000"))
                    ->needs(asks);
                parser.add_option_function<std::string>(
                          "--mode", [&options](const std::string& text) { options.Modes = *ParseModeChoice(text); },
                          "throughput, latency or both (both)")
                    ->type_name("MODE")
                    ->check(checked(ParseModeChoice, "throughput, latency or both"))
                    ->needs(asks);
                parser.add_option("--min-time", options.MinSeconds, "seconds per repetition (0.3)")
                    ->type_name("S")
                    ->check(checked(ParseMinSeconds, "seconds above 0, at most 60"))
                    ->needs(asks);
                return asks;
            },
            [](const TBenchmarkOptions& options, const TSharedOptions& shared) {
                TBenchmarkOptions run = options;
                run.JsonFile = shared.JsonFile;
                run.CsvFile = shared.CsvFile;
                std::string error;
                run.Keep = *MakeNameFilter(shared.Filter, error);
                return RunBenchmarkCommand(run);
            },
            {"--json", "--csv", "--filter"}),
        MakeLongCommand<TAccuracyCommandOptions>(
            [](CLI::App& parser, TAccuracyCommandOptions& options) {
                CLI::Option* asks = parser.add_flag(
                    "--accuracy", options.Asked,
                    "print each routine's largest error in ulps against MPFR's correctly rounded "
                    "arccos, and exit");
                parser.add_option("--precision", options.Precision, "only this precision")
                    ->check(CLI::IsMember({"single", "double", "extended"}))
                    ->needs(asks);
                parser.add_option_function<std::uint64_t>(
                          "--samples",
                          [&options](const std::uint64_t& n) {
                              options.Samples = n;
                              options.SamplesGiven = true;
                          },
                          "random Double and Extended arguments (100000)")
                    ->type_name("N")
                    ->check(CLI::Range(std::uint64_t(0), accuracy::MaxSamples).description(""))
                    ->needs(asks);
                return asks;
            },
            [](const TAccuracyCommandOptions& options, const TSharedOptions& shared) {
                TAccuracyCommandOptions run = options;
                run.JsonFile = shared.JsonFile;
                std::string error;
                run.Keep = *MakeNameFilter(shared.Filter, error);
                return RunAccuracyCommand(run);
            },
            {"--json", "--filter"}),
    };
}
