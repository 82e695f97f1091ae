#include "RoutineSources.h"

#include "outside/OutsideRoutines.h"
#include "platform/OptionValues.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// A kind of routine from outside as the command line gives it: its option,
// where the parser keeps that option's values, and what makes routines of
// one value. A new source is a row here, beside its loader in outside/.
struct TSourceOption {
    const char* Option;
    TRoutineKind Kind;
    std::vector<std::string> TSharedOptions::*Values;
    // May set a warning for the user about routines it still made; the
    // registry they go into says which names are taken.
    std::vector<TRoutine> (*Load)(const std::string& text, std::string& warning, const TRoutineRegistry& registry);
};

const TSourceOption SourceOptions[] = {
    {"--sequence", TRoutineKind::Sequence, &TSharedOptions::Sequences,
     [](const std::string& text, std::string&, const TRoutineRegistry&) { return outside::LoadSequence(text); }},
    {"--function", TRoutineKind::LibraryFunction, &TSharedOptions::Functions,
     [](const std::string& text, std::string& warning, const TRoutineRegistry&) {
         return std::vector<TRoutine>{outside::LoadLibraryFunction(text, outside::DefaultCallTimeLimit, &warning)};
     }},
    // Library functions and vector functions both.
    {"--library", TRoutineKind::LibraryFunction, &TSharedOptions::Libraries,
     [](const std::string& text, std::string& warning, const TRoutineRegistry& registry) {
         std::vector<std::string> taken;
         for (const TRoutine& routine : registry.Routines())
             taken.push_back(routine.Name);
         return outside::LoadLibraryArcCos(text, taken, outside::DefaultCallTimeLimit, &warning);
     }},
};

const TSourceOption& SourceOptionOf(const std::string& option)
{
    for (const TSourceOption& source : SourceOptions)
        if (option == source.Option)
            return source;
    throw std::logic_error("no option " + option + " adds routines");
}

}  // namespace

std::vector<TRoutineSource> RoutineSourcesInOrder(const TArguments& arguments, const TSharedOptions& options)
{
    std::vector<TRoutineSource> sources;
    // Per source option, how many of its values are placed.
    std::size_t taken[std::size(SourceOptions)] = {};
    auto take = [&](std::size_t index) {
        const std::vector<std::string>& values = options.*SourceOptions[index].Values;
        if (taken[index] < values.size())
            sources.push_back({SourceOptions[index].Kind, values[taken[index]++], SourceOptions[index].Option});
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--")
            break;
        const std::string name = argument.substr(0, argument.find('='));
        for (std::size_t index = 0; index < std::size(SourceOptions); ++index) {
            if (name != SourceOptions[index].Option)
                continue;
            take(index);
            // The value is the next argument unless it came after "=".
            if (argument.find('=') == std::string::npos)
                ++i;
        }
    }
    // Whatever the scan could not place keeps the parser's order.
    for (std::size_t index = 0; index < std::size(SourceOptions); ++index)
        while (taken[index] < (options.*SourceOptions[index].Values).size())
            take(index);
    return sources;
}

std::optional<int> AddRoutinesFromOutside(const std::vector<TRoutineSource>& sources, TRoutineRegistry& registry)
{
    for (const TRoutineSource& source : sources) {
        try {
            std::string warning;
            std::vector<TRoutine> routines = SourceOptionOf(source.Option).Load(source.Text, warning, registry);
            for (TRoutine& routine : routines) {
                try {
                    registry.Add(std::move(routine));
                } catch (const std::invalid_argument& clash) {
                    // A sequence is named after its file; a function can
                    // be given a name of its own.
                    if (source.Option != "--function")
                        throw;
                    throw std::invalid_argument(std::string(clash.what()) +
                                                ": give it a name of its own, --function NAME=" + source.Text);
                }
            }
            if (!warning.empty())
                std::fprintf(stderr, "arccos-bench: warning: %s\n", warning.c_str());
        } catch (const outside::ERefused& e) {
            std::fprintf(stderr, "arccos-bench: %s\n", e.what());
            return 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "arccos-bench: %s\n", e.what());
            return 2;
        }
    }
    return std::nullopt;
}

std::string RoutineListText(const TRoutineRegistry& registry, const TNameFilter& keep)
{
    std::size_t width = std::string("routine").size();
    for (const TRoutine& routine : registry.Routines())
        width = std::max(width, platform::ShownText(routine.Name).size());
    auto line = [width](const std::string& name, const std::string& precision, const std::string& source) {
        std::string text = name + std::string(width + 2 - name.size(), ' ') + precision;
        text += std::string(11 - precision.size(), ' ') + source;
        return text + '\n';
    };
    std::string text = line("routine", "precision", "source");
    for (const TRoutine& routine : registry.Routines()) {
        if (keep && !keep(routine.Name))
            continue;
        std::string source = RoutineKindWord(routine.Kind);
        if (!routine.Source.empty())
            source += " " + platform::ShownText(routine.Source);
        if (routine.Lanes > 1) {
            const std::string symbol = routine.Source.substr(routine.Source.rfind(':') + 1);
            std::optional<outside::TArcCosName> name;
            try {
                name = outside::VectorName(symbol);
            } catch (const outside::EUsageError&) {
            }
            source += " (" + std::to_string(routine.Lanes) + " lanes" + (name ? ", " + name->IsaText : "") + ")";
        }
        if (!routine.Aliases.empty()) {
            source += " (also ";
            for (std::size_t i = 0; i < routine.Aliases.size(); ++i)
                source += (i ? ", " : "") + platform::ShownText(routine.Aliases[i]);
            source += ")";
        }
        text += line(platform::ShownText(routine.Name), PrecisionWord(routine.Precision()), source);
    }
    return text;
}
