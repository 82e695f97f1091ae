/*
 * Declares result-file, name-filter and outside-routine options on a CLI11 parser, and turns
 * option text into usable values. One table of result options drives both the definition and the
 * later collection of files, matched by index. DefineSharedOptions has to run before parsing,
 * which fills the strings it bound; Results then reads those strings, while ParseWorkerLimit and
 * MakeNameFilter convert text passed to them and answer unusable text with an empty optional.
 */
#include "SharedOptions.h"

#include "PlotFile.h"

#include "platform/OptionValues.h"

#include <cctype>
#include <cstdlib>
#include <regex>

namespace {

// An empty FILE would name no file: --json "" would write nothing and end
// as though it had. The validator's name says what the option takes, for
// the message of an option given without its value.
CLI::Validator NamesAFile(const std::string& takes)
{
    // CLI11 takes an empty return as acceptance and any other text as the error to show.
    return CLI::Validator([](std::string& text) { return text.empty() ? std::string("FILE is empty") : std::string(); },
                          "", takes);
}

}  // namespace

const char* const ResultFileTakes = "a file name, or - for standard output";

const std::vector<TResultOption>& ResultOptions()
{
    // The order here is the index into ResultFiles and ResultOptionsDefined. A null NameError
    // means no check beyond the non-empty one.
    static const std::vector<TResultOption> options = {
        {"--json",
         "with --benchmark: Google Benchmark JSON; with --accuracy: the table's rows; with --compare: the "
         "comparison's rows; - for standard output",
         ResultFileTakes, nullptr},
        {"--csv", "with --benchmark: one row per repetition; - for standard output", ResultFileTakes, nullptr},
        {"--markdown",
         "with --benchmark, --accuracy or --compare: the table as GitHub-flavoured Markdown; - for standard output",
         ResultFileTakes, nullptr},
        // The picture's format follows the name, so a name that names none
        // is refused with the other usage errors, before anything is
        // measured.
        {"--plot",
         "with --benchmark: the timings; with --accuracy: the error profiles; with --compare: each file's "
         "figures; as a picture, PNG, PDF or SVG as FILE's extension says",
         "a file name ending in .png, .pdf or .svg", PlotNameError},
    };
    return options;
}

std::vector<platform::TResultFile> TSharedOptions::Results() const
{
    std::vector<platform::TResultFile> files;
    // An empty string means the option was not given, as parsing refuses an empty FILE. With only
    // --csv a.csv, the second of the four strings is set and the result is the single pair --csv,
    // a.csv.
    for (std::size_t i = 0; i < ResultFiles.size(); ++i)
        if (!ResultFiles[i].empty())
            files.push_back({ResultOptions()[i].Name, ResultFiles[i]});
    return files;
}

// The parser writes into the fields of `options`, so that object must stay in place until parsing
// is done, and ResultFiles must not be resized meanwhile.
void DefineSharedOptions(CLI::App& parser, TSharedOptions& options)
{
    const std::string results = "Results (with --benchmark, --accuracy, --merge or --compare)";
    // Sized once: the parser keeps a reference to each string.
    options.ResultFiles.assign(ResultOptions().size(), std::string());
    // Emptied first so that defining the options again does not leave the earlier parser's
    // pointers ahead of the new ones and break the index match.
    options.ResultOptionsDefined.clear();
    for (std::size_t i = 0; i < ResultOptions().size(); ++i) {
        const TResultOption& result = ResultOptions()[i];
        CLI::Option* option = parser.add_option(result.Name, options.ResultFiles[i], result.Help)
                                  ->type_name("FILE")
                                  ->check(NamesAFile(result.Takes));
        if (result.NameError)
            option->check(CLI::Validator([check = result.NameError](std::string& text) { return check(text); }, ""));
        options.ResultOptionsDefined.push_back(option->group(results));
    }
    // The check accepts any text and only carries the description; whether the pattern compiles is
    // found out in MakeNameFilter.
    options.FilterOption =
        parser.add_option("--filter", options.Filter, "only the routines whose name REGEX matches (grep -E)")
            ->type_name("REGEX")
            ->check(CLI::Validator([](std::string&) { return std::string(); }, "", "an extended regular expression"))
            ->group(results);

    const std::string routines = "Routines from outside (with any command, /B and /V)";
    // Without extra arguments each --sequence takes one value, so a word after FILE is not
    // swallowed into the list; repeating the option appends.
    parser
        .add_option("--sequence", options.Sequences,
                    "an x87 sequence in FILE, measured in all three precisions (repeatable; see README)")
        ->type_name("FILE")
        ->check(NamesAFile("a file name"))
        ->allow_extra_args(false)
        ->group(routines);
    parser
        .add_option("--function", options.Functions,
                    "[NAME=]LIBRARY:SYMBOL:PRECISION[:LANES], a function of a shared library, PRECISION "
                    "single, double or extended, named NAME or after SYMBOL; a vector function by its name "
                    "(libmvec's _ZGV..., SLEEF's) or LANES (repeatable)")
        ->type_name("FUNCTION")
        ->check(
            CLI::Validator([](std::string&) { return std::string(); }, "", "[NAME=]LIBRARY:SYMBOL:PRECISION[:LANES]"))
        ->allow_extra_args(false)
        ->group(routines);
    parser
        .add_option("--library", options.Libraries,
                    "every arccos function LIBRARY exports that this processor runs, scalar and vector, each "
                    "precision, named after its symbol (repeatable)")
        ->type_name("LIBRARY")
        ->allow_extra_args(false)
        ->group(routines);
    parser.add_flag("--list", options.List, "print every routine (name, precision, source), and exit")->group(routines);
    parser
        .add_option("--worker-limit", options.WorkerLimit,
                    "seconds a call of a routine from outside may take in its worker process before it counts as "
                    "stuck (default 5)")
        ->type_name("SECONDS")
        ->group(routines);
}

std::optional<double> ParseWorkerLimit(const std::string& text)
{
    // strtod would skip leading white space, so it is refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "5s" stops at the s and is refused. Writing the test as
    // !(seconds > 0) also turns away NaN, and the upper bound turns away infinity; 3600 itself
    // passes.
    if (end != text.c_str() + text.size() || !(seconds > 0) || seconds > 3600)
        return std::nullopt;
    return seconds;
}

std::optional<TNameFilter> MakeNameFilter(const std::string& pattern, std::string& error)
{
    // No pattern is not an error: the caller gets a present but default-made filter, distinct from
    // the nullopt of a bad pattern.
    if (pattern.empty())
        return TNameFilter{};
    try {
        // Copies of the filter share this one compiled expression instead of compiling or copying
        // it again.
        auto expression = std::make_shared<const std::regex>(pattern, std::regex::extended);
        // A search matches anywhere in the name, so "QV" also accepts "MyQV2"; "^QV$" accepts only
        // the exact name.
        return TNameFilter([expression](const std::string& name) { return std::regex_search(name, *expression); });
    } catch (const std::regex_error& e) {
        error = platform::NotAllowedText(pattern, "an extended regular expression") + " (" + e.what() + ")";
        return std::nullopt;
    }
}
