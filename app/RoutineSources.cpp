#include "RoutineSources.h"

#include "outside/OutsideRoutines.h"
#include "platform/OptionValues.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

std::vector<TRoutineSource> RoutineSourcesInOrder(const TArguments& arguments, const TSharedOptions& options)
{
    std::vector<TRoutineSource> sources;
    std::size_t sequence = 0;
    std::size_t function = 0;
    auto take = [&](bool isSequence) {
        const std::vector<std::string>& values = isSequence ? options.Sequences : options.Functions;
        std::size_t& next = isSequence ? sequence : function;
        if (next < values.size())
            sources.push_back({isSequence, values[next++]});
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--")
            break;
        const std::string name = argument.substr(0, argument.find('='));
        if (name == "--sequence" || name == "--function") {
            take(name == "--sequence");
            // The value is the next argument unless it came after "=".
            if (argument.find('=') == std::string::npos)
                ++i;
        }
    }
    // Whatever the scan could not place keeps the parser's order.
    while (sequence < options.Sequences.size())
        take(true);
    while (function < options.Functions.size())
        take(false);
    return sources;
}

std::optional<int> AddRoutinesFromOutside(const std::vector<TRoutineSource>& sources, TRoutineRegistry& registry)
{
    for (const TRoutineSource& source : sources) {
        try {
            std::vector<TRoutine> routines;
            std::string warning;
            if (source.Sequence)
                routines = outside::LoadSequence(source.Text);
            else
                routines.push_back(outside::LoadLibraryFunction(source.Text, outside::DefaultCallTimeLimit, &warning));
            for (TRoutine& routine : routines) {
                try {
                    registry.Add(std::move(routine));
                } catch (const std::invalid_argument& clash) {
                    if (source.Sequence)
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
        text += line(platform::ShownText(routine.Name), PrecisionWord(routine.Precision()), source);
    }
    return text;
}
