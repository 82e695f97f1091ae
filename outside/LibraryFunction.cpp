#include "outside/LibraryFunction.h"

#include "outside/OutsideCode.h"
#include "outside/OutsideErrors.h"
#include "outside/SequenceFile.h"
#include "platform/OptionValues.h"

#include <optional>

namespace outside {

namespace {

[[noreturn]] void Malformed(const std::string& text, const std::string& reason)
{
    throw EUsageError("--function '" + text + "': " + reason +
                      " ([NAME=]LIBRARY:SYMBOL:PRECISION, PRECISION single, double or extended)");
}

std::string LibraryText(const std::string& library) { return "the library '" + library + "'"; }

// "float acos(float)".
std::string CTypeText(TPrecision precision, const std::string& symbol)
{
    const std::string type = PrecisionEntry(precision).CType;
    return type + " " + symbol + "(" + type + ")";
}

}  // namespace

TFunctionName ParseFunctionName(const std::string& given)
{
    // A name before '=' only where it can be one: a library path such as
    // "./a=b.so" keeps its '='.
    std::string text = given;
    TFunctionName name;
    const auto equals = given.find('=');
    if (equals != std::string::npos && IsRoutineName(given.substr(0, equals))) {
        name.Name = given.substr(0, equals);
        text = given.substr(equals + 1);
    }
    const auto last = text.rfind(':');
    if (last == std::string::npos || last == 0)
        Malformed(text, "no library, symbol and precision separated by ':'");
    const auto middle = text.rfind(':', last - 1);
    if (middle == std::string::npos)
        Malformed(text, "no library, symbol and precision separated by ':'");
    name.Library = text.substr(0, middle);
    name.Symbol = text.substr(middle + 1, last - middle - 1);
    const std::string precision = text.substr(last + 1);
    if (name.Library.empty())
        Malformed(text, "no library");
    if (name.Symbol.empty())
        Malformed(text, "no symbol");
    // In any letter case, as the table prints it ("Single") or as typed.
    const std::optional<TPrecision> found = FindPrecision(precision);
    if (!found)
        Malformed(text, "unknown precision '" + precision + "'");
    name.Precision = *found;
    return name;
}

TRoutine LoadLibraryFunction(const std::string& text, std::chrono::milliseconds timeLimit, std::string* warning)
{
    return LoadLibraryFunction(ParseFunctionName(text), timeLimit, warning);
}

TRoutine LoadLibraryFunction(const TFunctionName& name, std::chrono::milliseconds timeLimit, std::string* warning)
{
    if (name.Library.empty())
        throw EUsageError("no library named: a path, or a name the dynamic loader finds such as libm.so.6");
    if (name.Symbol.empty())
        throw EUsageError("no symbol named: the function of " + LibraryText(name.Library) + " to add");
    if (!name.Name.empty() && !IsRoutineName(name.Name))
        throw EUsageError("'" + name.Name + "' cannot name a routine: a name is letters, digits and _ only");
    const std::string routineName = name.Name.empty() ? name.Symbol : name.Name;
    const std::string far =
        CheckInChild({routineName, name.Precision, RoutineKindEntry(TRoutineKind::LibraryFunction).Form, name.Library,
                      name.Symbol, LibraryText(name.Library)},
                     timeLimit);
    if (!far.empty() && warning != nullptr)
        *warning = "routine " + routineName + " (" + PrecisionWord(name.Precision) + ") added, but " + far +
                   ", nowhere near arccos: PRECISION " + PrecisionEntry(name.Precision).Word + " calls it as " +
                   CTypeText(name.Precision, name.Symbol) + "; is it a function of another type?";

    // Loaded by the workers that measure it, never here.
    auto code = std::make_shared<TOutsideCode>();
    code->Library = name.Library;
    code->Symbol = name.Symbol;
    const TRoutine routine = OutsideRoutine(routineName, TRoutineKind::LibraryFunction,
                                            name.Library + ":" + name.Symbol, name.Precision, std::move(code));
    return routine;
}

}  // namespace outside
