/*
 * Turns a text or its separate parts into a routine backed by a function in a shared library, or
 * gathers each arccos that one library exports. Text is parsed into a TFunctionName, and both
 * overloads of LoadLibraryFunction end in the one that takes it, which settles lanes and
 * precision, has the function checked in a child process and then builds the routine. The
 * whole-library path reads the symbol table first, groups symbols by address, and sends one name
 * of each group through that same check. Bad requests leave as EUsageError and an instruction set
 * the processor lacks as ERefused, while doubts about a function that was added go into the
 * caller's warning text.
 */
#include "outside/LibraryFunction.h"

#include "outside/LibrarySymbols.h"
#include "outside/OutsideCode.h"
#include "outside/OutsideErrors.h"
#include "outside/SequenceFile.h"
#include "outside/VectorNames.h"
#include "platform/OptionValues.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace outside {

namespace {

// Being noreturn, it lets the parser use each position and the optional precision straight after
// the test that calls it, with no else branch.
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

// Works from the right end inwards: lanes, then precision, then symbol, and what remains is the
// library. For "m=libm.so.6:acos:double" this gives Name "m", Library "libm.so.6", Symbol "acos",
// and Lanes stays 0.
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
    // "libx.so:f:single:8" ends in digits alone, so Lanes becomes 8 and "libx.so:f:single" goes on
    // to the split below. A text ending in ':' does not match here and fails later as an unknown
    // precision.
    if (lanesAt != std::string::npos && lanesAt + 1 < text.size() &&
        text.find_first_not_of("0123456789", lanesAt + 1) == std::string::npos) {
        const std::string digits = text.substr(lanesAt + 1);
        // More than three digits become 1000 without being converted, so a long run of digits
        // cannot make std::stoi throw out_of_range.
        name.Lanes = digits.size() > 3 ? 1000 : std::stoi(digits);
        // Zero has to be turned down, since 0 in Lanes means that none were given.
        if (name.Lanes < 1)
            Malformed(text, "LANES " + digits + " is no lane count");
        text = text.substr(0, lanesAt);
    }
    const auto last = text.rfind(':');
    // A ':' at position 0 is refused here too, because last - 1 below would wrap round to npos and
    // the search would start again from the end.
    if (last == std::string::npos || last == 0)
        Malformed(text, "no library, symbol and precision separated by ':'");
    const auto middle = text.rfind(':', last - 1);
    if (middle == std::string::npos)
        Malformed(text, "no library, symbol and precision separated by ':'");
    // With "a:b.so:acos:single" the last two colons enclose "acos", so the library keeps its own
    // colon as "a:b.so".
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

// The parts are tested again here because a caller may fill in TFunctionName without the parser.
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
    // Lanes given must agree with those the symbol's name states. For a name that states none, a
    // count above 1 makes it a vector function, while :1 leaves it scalar.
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
        // Asked before the child process is started, so the user learns which instruction set is
        // missing instead of having the function called without it.
        const std::string missing = MissingSetText(vector->Needs, ThisProcessor());
        if (!missing.empty())
            throw ERefused(refused + missing);
    }
    const TRoutineKind kind = lanes > 1 ? TRoutineKind::VectorFunction : TRoutineKind::LibraryFunction;
    const TCheckedRoutine checked{routineName,  name.Precision, RoutineKindEntry(kind).Form,
                                  name.Library, name.Symbol,    LibraryText(name.Library),
                                  lanes};
    std::string dirty;
    // A non-empty result does not stop the load: it describes results far from arccos and ends up
    // in the warning below. The dirty text is separate, so one function can earn both messages.
    const std::string far = CheckInChild(checked, timeLimit, &dirty);
    if (!dirty.empty() && warning != nullptr)
        *warning =
            "routine " + routineName + " (" + PrecisionWord(name.Precision) +
            ") added, but it returns with the upper halves of the vector registers in use (first at x = " + dirty +
            "), which slows its caller's SSE code until they are cleared";
    // Appends to the message about vector registers, joined by "; ", so neither is lost when both
    // apply.
    if (!far.empty() && warning != nullptr)
        *warning = (warning->empty() ? "" : *warning + "; ") + "routine " + routineName + " (" +
                   PrecisionWord(name.Precision) + ") added, but " + far + ", nowhere near arccos: PRECISION " +
                   PrecisionEntry(name.Precision).Word + " calls it as " + CTypeText(name.Precision, name.Symbol) +
                   "; is it a function of another type?";

    // Loaded by the workers that measure it, never here.
    auto code = std::make_shared<TOutsideCode>();
    code->Library = name.Library;
    code->Symbol = name.Symbol;
    TRoutine routine =
        OutsideRoutine(routineName, kind, name.Library + ":" + name.Symbol, name.Precision, std::move(code));
    routine.Lanes = lanes;
    return routine;
}

namespace {

// "libm" of libm.so.6, "planted_vector" of ./libplanted_vector.so: letters,
// digits and '_' of the file name up to its first '.'.
std::string LibraryStem(const std::string& library)
{
    // Without a '/', rfind gives npos and adding 1 wraps to 0, which keeps the whole name.
    // "./libfoo-1.so.2" becomes "libfoo_1", and a file name starting with '.' leaves nothing,
    // hence the fallback "library".
    std::string name = library.substr(library.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    std::string stem;
    for (const char c : name)
        stem += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return stem.empty() ? "library" : stem;
}

}  // namespace

std::vector<TRoutine> LoadLibraryArcCos(const std::string& library, const std::vector<std::string>& namesTaken,
                                        std::chrono::milliseconds timeLimit, std::string* warning)
{
    // Tested apart from the symbol search, which returns an empty list both for a library not
    // found and for one without matches; the two get different messages.
    if (FindLibraryFile(library).empty())
        throw EUsageError("--library '" + library +
                          "': no 64-bit x86-64 shared library of that name or path (a path, or a name the dynamic "
                          "loader finds such as libmvec.so.1)");
    // By address, the names of each function, shortest first.
    std::map<std::uint64_t, std::vector<std::pair<std::string, TArcCosName>>> functions;
    std::vector<std::string> passedOver;
    // "acos" is only a coarse filter on the symbol names; ArcCosName decides which of them count.
    for (const TExportedFunction& f : ExportedFunctionAddresses(library, "acos")) {
        const std::optional<TArcCosName> name = ArcCosName(f.Name);
        if (!name)
            continue;
        if (!MissingSetText(name->Needs, ThisProcessor()).empty()) {
            passedOver.push_back(f.Name);
            continue;
        }
        functions[f.Address].emplace_back(f.Name, *name);
    }
    // When all the matches were passed over, nothing is thrown: the result is an empty list, and
    // the warning names them.
    if (functions.empty() && passedOver.empty())
        throw EUsageError("--library '" + library + "': the library exports no arccos function");

    std::vector<std::pair<std::string, std::vector<std::string>>> chosen;
    for (auto& [address, names] : functions) {
        // Length comes first and the alphabet breaks ties, so the name chosen does not depend on
        // the order in the symbol table.
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
        });
        std::vector<std::string> aliases;
        for (std::size_t i = 1; i < names.size(); ++i)
            aliases.push_back(names[i].first);
        chosen.emplace_back(names[0].first, std::move(aliases));
    }
    // The map ran in address order; sorting by symbol gives the routines an order that does not
    // change with the library's layout.
    std::sort(chosen.begin(), chosen.end());

    std::vector<TRoutine> routines;
    std::vector<std::string> taken = namesTaken;
    for (auto& [symbol, aliases] : chosen) {
        TFunctionName name;
        name.Library = library;
        name.Symbol = symbol;
        // Each symbol in chosen has already passed ArcCosName above, so the result is used without
        // a test.
        name.Precision = ArcCosName(symbol)->Precision;
        if (std::find(taken.begin(), taken.end(), symbol) != taken.end())
            name.Name = LibraryStem(library) + "_" + symbol;
        // A fresh text for each function, since LoadLibraryFunction may overwrite what its warning
        // holds; the messages are joined afterwards.
        std::string said;
        // An exception from here ends the whole call, and the routines gathered so far are dropped
        // with it.
        TRoutine routine = LoadLibraryFunction(name, timeLimit, &said);
        routine.Aliases = std::move(aliases);
        // Names given in this loop count as taken for the symbols that follow.
        taken.push_back(routine.Name);
        if (!said.empty() && warning != nullptr)
            *warning += (warning->empty() ? "" : "; ") + said;
        routines.push_back(std::move(routine));
    }
    if (!passedOver.empty() && warning != nullptr) {
        std::string list;
        for (const std::string& symbol : passedOver)
            list += (list.empty() ? "" : ", ") + symbol;
        *warning += std::string(warning->empty() ? "" : "; ") + "--library '" + library +
                    "': " + std::to_string(passedOver.size()) +
                    " arccos functions need an instruction set this processor "
                    "lacks and are left out: " +
                    list;
    }
    return routines;
}

}  // namespace outside
