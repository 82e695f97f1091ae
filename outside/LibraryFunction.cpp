#include "outside/LibraryFunction.h"

#include "outside/OutsideCode.h"
#include "outside/OutsideErrors.h"
#include "platform/OptionValues.h"

#include <array>
#include <optional>

namespace outside {

namespace {

[[noreturn]] void Malformed(const std::string& text, const std::string& reason)
{
    throw EUsageError("--function '" + text + "': " + reason +
                      " (LIBRARY:SYMBOL:PRECISION, PRECISION single, double or extended)");
}

std::string LibraryText(const std::string& library) { return "the library '" + library + "'"; }

}  // namespace

TFunctionName ParseFunctionName(const std::string& text)
{
    const auto last = text.rfind(':');
    if (last == std::string::npos || last == 0)
        Malformed(text, "no library, symbol and precision separated by ':'");
    const auto middle = text.rfind(':', last - 1);
    if (middle == std::string::npos)
        Malformed(text, "no library, symbol and precision separated by ':'");
    TFunctionName name;
    name.Library = text.substr(0, middle);
    name.Symbol = text.substr(middle + 1, last - middle - 1);
    const std::string precision = text.substr(last + 1);
    if (name.Library.empty())
        Malformed(text, "no library");
    if (name.Symbol.empty())
        Malformed(text, "no symbol");
    // In any letter case, as the table prints it ("Single") or as typed.
    const std::optional<std::size_t> word = platform::FindWord(precision, {"single", "double", "extended"});
    if (!word)
        Malformed(text, "unknown precision '" + precision + "'");
    name.Precision = std::array{TPrecision::Single, TPrecision::Double, TPrecision::Extended}[*word];
    return name;
}

TRoutine LoadLibraryFunction(const std::string& text, std::chrono::milliseconds timeLimit)
{
    return LoadLibraryFunction(ParseFunctionName(text), timeLimit);
}

TRoutine LoadLibraryFunction(const TFunctionName& name, std::chrono::milliseconds timeLimit)
{
    if (name.Library.empty())
        throw EUsageError("no library named: a path, or a name the dynamic loader finds such as libm.so.6");
    if (name.Symbol.empty())
        throw EUsageError("no symbol named: the function of " + LibraryText(name.Library) + " to add");
    CheckInChild({name.Symbol, name.Precision, TRoutineForm::C, name.Library, name.Symbol, LibraryText(name.Library)},
                 timeLimit);

    // Loaded by the workers that measure it, never here.
    auto code = std::make_shared<TOutsideCode>();
    code->Library = name.Library;
    code->Symbol = name.Symbol;
    const TRoutine routine =
        OutsideRoutine(name.Symbol, TRoutineKind::LibraryFunction, name.Library + ":" + name.Symbol, name.Precision,
                       TRoutineForm::C, std::move(code));
    return routine;
}

}  // namespace outside
