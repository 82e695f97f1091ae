// The long-option commands. A new one is one entry here: its options defined
// on the parser, bound to its record, returning the option that asks for it,
// and its function, which lives with the rest of its module and needs no
// window and no display.
//
// Long names only: a one-letter option would take an argument that the
// switches /C /B /V (a letter after "-" or "/") may mean. An option that only
// makes sense with its command says so with ->needs(option).
#include "LongCommands.h"
#include "worker/OutsideMeasurements.h"

#include "AccuracyCommand.h"
#include "BenchmarkPlot.h"
#include "CompareCommand.h"
#include "VersionCommand.h"

#include "accuracy/ArgumentRange.h"
#include "accuracy/Rounding.h"
#include "accuracy/SampleArguments.h"
#include "platform/OptionValues.h"
#include "statistics/BenchmarkCommand.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

// A value check in the program's words: what was given and what the option
// takes; the validator's name is what it takes, for the message of an
// option given without a value. Every number option is read as text and
// converted by its own parser, once: CLI11's own conversion reads "010" as
// octal and "0x10" as hex.
template <class TParse>
CLI::Validator Takes(TParse parse, const std::string& allowed)
{
    // CLI11 reads an empty string from a validator as a pass and anything else as the message of
    // the failed check, so the lambda returns text in both cases. It holds its own copies of parse
    // and allowed, because the validator is called after Takes has returned.
    return CLI::Validator(
        [parse, allowed](std::string& text) {
            // Tested for holding a value, not for the value itself: "--samples 0" parses to an
            // optional that holds 0, which counts as true here and passes.
            return parse(text) ? std::string() : platform::NotAllowedText(text, allowed);
        },
        "", allowed);
}

// Serves both the check and the callback of --samples, so the two cannot disagree on what is a
// valid number. Both ends of the range are allowed, 0 included.
std::optional<std::uint64_t> ParseSamples(const std::string& text)
{
    return platform::ParseDecimal(text, 0, accuracy::MaxSamples);
}

// A gate's bound: a finite number of 0 or more (per cent, ulps).
std::optional<double> ParseBound(const std::string& text)
{
    // An empty optional is tested first, so it is not dereferenced. "-0" passes, since it compares
    // equal to 0; "-0.5" comes back as nullopt and is reported by the option's check like a text
    // that is no number.
    const std::optional<double> value = platform::ParseReal(text);
    return value && *value >= 0 ? value : std::nullopt;
}

// Drops the error text because its caller, the --rounding callback, runs after TakesRoundings has
// put the same text through the same parser and reported what was wrong.
std::optional<accuracy::TRoundings> ParseRoundingList(const std::string& text)
{
    std::string error;
    return accuracy::ParseRoundings(text, error);
}

// The item at fault named, then what the option takes.
CLI::Validator TakesRoundings()
{
    const std::string allowed = "a comma list of nearest, down, up, zero, or all";
    return CLI::Validator(
        [allowed](std::string& text) {
            std::string error;
            // Takes() could only say what was given as a whole; here the parser's own message
            // comes first, then "; MODES is a comma list of nearest, down, up, zero, or all".
            return accuracy::ParseRoundings(text, error) ? std::string() : error + "; MODES is " + allowed;
        },
        "", allowed);
}

// The formats each command writes, chosen by the result options: a new
// format is a reporter and its entry here.
TBenchmarkReporters BenchmarkCommandReporters()
{
    // Called twice below, for the option names the command accepts and for the reporters it runs
    // with. Both come from this one list, so an accepted result option has a reporter behind it.
    TBenchmarkReporters reporters = BenchmarkReporters();
    reporters.push_back({"--plot", BenchmarkPlotReporter});
    return reporters;
}

// The shared options a command reads: its result options and --filter.
std::vector<std::string> SharedTaken(std::vector<std::string> resultOptions)
{
    // The vector is taken by value, so the name is added to this function's copy and the caller's
    // list of reporter options is left as it was.
    resultOptions.push_back("--filter");
    return resultOptions;
}

}  // namespace

// Each call makes new option records. The parser's callbacks refer to a record by reference, and
// that record lives as long as its TLongCommand or a copy of it: keep the table until the parser
// has finished and the chosen command has run.
std::vector<TLongCommand> LongCommands()
{
    return {
        MakeLongCommand<TVersionOptions>(
            [](CLI::App& parser, TVersionOptions& options) {
                // The command's only option. MakeLongCommand gets no list of shared options here,
                // so its default, an empty list, makes --json, --csv or --filter beside --version
                // an error.
                return parser.add_flag("--version", options.Asked, "print the program's name and version, and exit");
            },
            [](const TVersionOptions& options, const TSharedOptions&) { return RunVersionCommand(options); }),
        MakeLongCommand<TBenchmarkOptions>(
            [](CLI::App& parser, TBenchmarkOptions& options) {
                // Defined before the others because they name it in needs(asks): "--repetitions 3"
                // without --benchmark is then a parse error instead of a setting that nothing
                // reads.
                CLI::Option* asks =
                    parser.add_flag("--benchmark", options.Asked,
                                    "time every routine and the C library's acosf/acos/acosl in a table, and exit");
                // CLI11 runs an option's check before its callback, so the callback may
                // dereference ParseRepetitions(text): the same text has just passed the same
                // parser. The other callbacks that dereference rely on this too; a check looser
                // than its callback's parser would let an empty optional through.
                parser
                    .add_option_function<std::string>(
                        "--repetitions",
                        [&options](const std::string& text) { options.Repetitions = *ParseRepetitions(text); },
                        "repetitions of each row, round robin (5)")
                    ->type_name("N")
                    ->check(Takes(ParseRepetitions, "a whole number from 1 to " + std::to_string(MaxRepetitions)))
                    ->needs(asks);
                parser
                    .add_option_function<std::string>(
                        "--mode", [&options](const std::string& text) { options.Modes = *ParseModeChoice(text); },
                        "throughput, latency or both (both)")
                    ->type_name("MODE")
                    ->check(Takes(ParseModeChoice, "one of " + platform::WordList(ModeWords())))
                    ->needs(asks);
                // The limits named in the message are written out here, while ParseMinSeconds
                // applies them; a change to the parser's range has to be made in this text as
                // well. --repetitions takes its upper limit from MaxRepetitions instead.
                parser
                    .add_option_function<std::string>(
                        "--min-time",
                        [&options](const std::string& text) { options.MinSeconds = *ParseMinSeconds(text); },
                        "seconds per repetition (0.05)")
                    ->type_name("S")
                    ->check(Takes(ParseMinSeconds, "a number of seconds above 0 and at most 60"))
                    ->needs(asks);
                return asks;
            },
            [](const TBenchmarkOptions& options, const TSharedOptions& shared) {
                // The parsed record is const here, so the run works on a copy, which also gets
                // what no option of this command stores: the shared result files, the reporters,
                // the name filter and the function that supplies a row.
                TBenchmarkOptions run = options;
                run.Results = shared.Results();
                run.Reporters = BenchmarkCommandReporters();
                std::string error;
                // Dereferenced without a look at error, so the filter text must be one
                // MakeNameFilter accepts by the time a command is run; an invalid filter has to be
                // turned away before this.
                run.Keep = *MakeNameFilter(shared.Filter, error);
                run.RowOf = worker::MeasuredRow;
                return RunBenchmarkCommand(run);
            },
            SharedTaken(platform::ReporterOptions(BenchmarkCommandReporters()))),
        MakeLongCommand<TAccuracyCommandOptions>(
            [](CLI::App& parser, TAccuracyCommandOptions& options) {
                CLI::Option* asks =
                    parser.add_flag("--accuracy", options.Asked,
                                    "print each routine's largest error in ulps against MPFR's correctly rounded "
                                    "arccos, and exit");
                parser
                    .add_option_function<std::string>(
                        "--precision",
                        [&options](const std::string& text) {
                            // Replaces the whole default set by the one precision. The flag beside
                            // it records that the option was given, which the set alone would not
                            // tell.
                            options.Precisions = TPrecisionSet::Only(*FindPrecision(text));
                            options.PrecisionGiven = true;
                        },
                        "only this precision")
                    ->type_name("{single,double,extended}")
                    ->check(Takes(FindPrecision, "one of " + platform::WordList(PrecisionWords())))
                    ->needs(asks);
                parser
                    .add_option_function<std::string>(
                        "--samples",
                        [&options](const std::string& text) {
                            // The flag tells a count that was asked for from the default: after
                            // "--samples 100000" the number is the same as the default the help
                            // states, and only SamplesGiven differs.
                            options.Samples = *ParseSamples(text);
                            options.SamplesGiven = true;
                        },
                        "random Double and Extended arguments (100000)")
                    ->type_name("N")
                    ->check(Takes(ParseSamples, "a whole number from 0 to " + std::to_string(accuracy::MaxSamples)))
                    ->needs(asks);
                // Only an empty text is refused at this point. Which bit patterns are valid
                // depends on the precision, which a check that sees this one text cannot know, so
                // the range is stored as text for the command to read.
                parser
                    .add_option_function<std::string>(
                        "--range", [&options](const std::string& text) { options.RangeText = text; },
                        "every argument whose bit pattern lies in FROM:TO (hex, of the --precision), inclusive")
                    ->type_name("RANGE")
                    ->check(CLI::Validator(
                        [](std::string& text) { return text.empty() ? std::string("FROM:TO is empty") : ""; }, "",
                        "FROM:TO"))
                    ->needs(asks);
                // K counts from 1: "2/8" is the second of eight parts, and "0/8" or "9/8" breaks
                // the rule 1 <= K <= N.
                parser
                    .add_option_function<std::string>(
                        "--slice", [&options](const std::string& text) { options.Slice = *accuracy::ParseSlice(text); },
                        "K/N: only the K-th of N equal parts of the Single check or of the --range")
                    ->type_name("SLICE")
                    ->check(Takes(accuracy::ParseSlice,
                                  "K/N, whole numbers with 1 <= K <= N <= " + std::to_string(accuracy::MaxSlices)))
                    ->needs(asks);
                parser
                    .add_option_function<std::string>(
                        "--max-ulp",
                        [&options](const std::string& text) {
                            // The bound is kept twice, as a number to compare with and as it was
                            // typed, so that "0.50" need not turn into "0.5" where it is shown
                            // again.
                            options.MaxUlp = *ParseBound(text);
                            options.MaxUlpText = text;
                        },
                        "exit 1, after writing everything, when a row's max ulp exceeds X")
                    ->type_name("X")
                    ->check(Takes(ParseBound, "a number of ulps, 0 or more"))
                    ->needs(asks);
                parser
                    .add_option_function<std::string>(
                        "--rounding",
                        [&options](const std::string& text) { options.Roundings = *ParseRoundingList(text); },
                        "rounding modes, a block each: nearest, down, up, zero as a comma list, or all (nearest)")
                    ->type_name("MODES")
                    ->check(TakesRoundings())
                    ->needs(asks);
                return asks;
            },
            [](const TAccuracyCommandOptions& options, const TSharedOptions& shared) {
                TAccuracyCommandOptions run = options;
                run.Results = shared.Results();
                std::string error;
                run.Keep = *MakeNameFilter(shared.Filter, error);
                return RunAccuracyCommand(run);
            },
            SharedTaken(platform::ReporterOptions(AccuracyCommandReporters()))),
        MakeLongCommand<TMergeCommandOptions>(
            [](CLI::App& parser, TMergeCommandOptions& options) {
                // allow_extra_args(false) limits one --merge to a single argument, and expected(1,
                // ...) lets the option occur again for each further file. The files therefore have
                // to arrive as "--merge a --merge b", each path a value of its own.
                return parser
                    .add_option("--merge", options.Files,
                                "merge the JSON files of --accuracy --slice 1/N ... N/N into the results of one run, "
                                "and exit")
                    ->type_name("FILE...")
                    ->expected(1, CLI::detail::expected_max_vector_size)
                    ->allow_extra_args(false)
                    ->check(CLI::Validator(
                        [](std::string& text) { return text.empty() ? std::string("FILE is empty") : ""; }, "",
                        "a JSON file of --accuracy --slice"));
            },
            [](const TMergeCommandOptions& options, const TSharedOptions& shared) {
                // No name filter is set, unlike in the other commands with results: the list of
                // shared options below is passed without SharedTaken, so --filter beside --merge
                // is an error and not silently ignored.
                TMergeCommandOptions run = options;
                run.Results = shared.Results();
                return RunMergeCommand(run);
            },
            platform::ReporterOptions(AccuracyCommandReporters())),
        MakeLongCommand<TCompareCommandOptions>(
            [](CLI::App& parser, TCompareCommandOptions& options) {
                // FILE...: the command line gives the option each argument
                // after it up to the next option as a value of its own.
                CLI::Option* asks =
                    parser
                        .add_option("--compare", options.Files,
                                    "compare two or more --benchmark JSON files, or two or more --accuracy JSON "
                                    "files, against the first in a table, and exit")
                        ->type_name("FILE...")
                        ->expected(1, CLI::detail::expected_max_vector_size)
                        ->allow_extra_args(false)
                        ->check(CLI::Validator(
                            [](std::string& text) { return text.empty() ? std::string("FILE is empty") : ""; }, "",
                            "a --benchmark or --accuracy JSON file"));
                // ParseBound sets no upper limit of its own, so a PCT above 100 is accepted: 150
                // allows a median up to two and a half times the first file's.
                parser
                    .add_option_function<std::string>(
                        "--max-slowdown",
                        [&options](const std::string& text) {
                            options.MaxSlowdown = *ParseBound(text);
                            options.MaxSlowdownText = text;
                        },
                        "exit 1, after writing everything, when a row's median in the last file is slower than in "
                        "the first by more than PCT per cent with p < 0.05")
                    ->type_name("PCT")
                    ->check(Takes(ParseBound, "a number of per cent, 0 or more"))
                    ->needs(asks);
                parser
                    .add_option_function<std::string>(
                        "--max-ulp-increase",
                        [&options](const std::string& text) {
                            // A difference in ulps, not a ratio as in --max-slowdown. The two
                            // gates have separate fields, so both can be given in one run.
                            options.MaxUlpIncrease = *ParseBound(text);
                            options.MaxUlpIncreaseText = text;
                        },
                        "exit 1, after writing everything, when a row's max ulp in the last file exceeds the "
                        "first's by more than X")
                    ->type_name("X")
                    ->check(Takes(ParseBound, "a number of ulps, 0 or more"))
                    ->needs(asks);
                return asks;
            },
            [](const TCompareCommandOptions& options, const TSharedOptions& shared) {
                TCompareCommandOptions run = options;
                run.Results = shared.Results();
                std::string error;
                // The same precondition as in --benchmark and --accuracy: the filter text has
                // already been found valid.
                run.Keep = *MakeNameFilter(shared.Filter, error);
                return RunCompareCommand(run);
            },
            SharedTaken(platform::ReporterOptions(CompareCommandReporters()))),
    };
}
