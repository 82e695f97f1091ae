#include "outside/LibraryFunction.h"

#include "outside/OutsideCode.h"
#include "outside/OutsideErrors.h"
#include "outside/SequenceFile.h"
#include "outside/VectorNames.h"
#include "platform/OptionValues.h"

#include <optional>

namespace outside {

namespace {

[[noreturn]] void Malformed(const std::string& text, const std::string& reason)
{
    throw EUsageError("--function '" + text + "': " + reason +
                      " ([NAME=]LIBRARY:SYMBOL:PRECISION[:LANES], PRECISION single, double or extended)");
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
    // LANES, digits alone, where a precision never is.
    const auto lanesAt = text.rfind(':');
    if (lanesAt != std::string::npos && lanesAt + 1 < text.size() &&
        text.find_first_not_of("0123456789", lanesAt + 1) == std::string::npos) {
        const std::string digits = text.substr(lanesAt + 1);
        name.Lanes = digits.size() > 3 ? 1000 : std::stoi(digits);
        if (name.Lanes < 1)
            Malformed(text, "LANES " + digits + " is no lane count");
        text = text.substr(0, lanesAt);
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
    const std::string refused = "routine " + routineName + " (" + PrecisionWord(name.Precision) + ") refused: ";

    // A vector function by its name, or by the lanes given.
    std::optional<TArcCosName> vector = VectorName(name.Symbol);
    if (name.Lanes > 0) {
        if (vector && vector->Lanes != name.Lanes)
            throw EUsageError("'" + name.Symbol + "' has " + std::to_string(vector->Lanes) +
                              " lanes by its name, not " + std::to_string(name.Lanes));
        if (!vector && name.Lanes > 1)
            vector = GivenLanes(name.Precision, name.Lanes);
    }
    if (vector && vector->Lanes > 1 && vector->Precision != name.Precision)
        throw EUsageError("'" + name.Symbol + "' takes " + std::to_string(vector->Lanes) + " lanes of " +
                          PrecisionWord(vector->Precision) + " by its name, not of " + PrecisionWord(name.Precision));
    const int lanes = vector ? vector->Lanes : 1;
    if (vector) {
        const std::string missing = MissingSetText(vector->Needs, ThisProcessor());
        if (!missing.empty())
            throw ERefused(refused + missing);
    }
    const TRoutineKind kind = lanes > 1 ? TRoutineKind::VectorFunction : TRoutineKind::LibraryFunction;
    const TCheckedRoutine checked{routineName, name.Precision,           RoutineKindEntry(kind).Form, name.Library,
                                  name.Symbol, LibraryText(name.Library), lanes};
    std::string dirty;
    const std::string far = CheckInChild(checked, timeLimit, &dirty);
    if (!dirty.empty() && warning != nullptr)
        *warning = "routine " + routineName + " (" + PrecisionWord(name.Precision) +
                   ") added, but it returns with the upper halves of the vector registers in use (first at x = " +
                   dirty + "), which slows its caller's SSE code until they are cleared";
    if (!far.empty() && warning != nullptr)
        *warning = (warning->empty() ? "" : *warning + "; ") + "routine " + routineName + " (" + PrecisionWord(name.Precision) + ") added, but " + far +
                   ", nowhere near arccos: PRECISION " + PrecisionEntry(name.Precision).Word + " calls it as " +
                   CTypeText(name.Precision, name.Symbol) + "; is it a function of another type?";

    // Loaded by the workers that measure it, never here.
    auto code = std::make_shared<TOutsideCode>();
    code->Library = name.Library;
    code->Symbol = name.Symbol;
    TRoutine routine =
        OutsideRoutine(routineName, kind, name.Library + ":" + name.Symbol, name.Precision, std::move(code));
    routine.Lanes = lanes;
    return routine;
}

}  // namespace outside
