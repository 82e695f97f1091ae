/*
 * Reads a list of rounding modes, holds a mode in force for the life of a scope, and rounds a long
 * double to a narrower type as a mode would. The scope saves the x87 control word and MXCSR when
 * it opens and writes both back when it closes, so scopes must end on the thread that opened them.
 */
#include "accuracy/Rounding.h"

#include "platform/FloatingPoint.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <type_traits>

namespace accuracy {

// TRoundingScope ORs the Fenv constant straight into the control word, which is right only while
// these values match.
static_assert(FE_DOWNWARD == 0x400 && FE_UPWARD == 0x800 && FE_TOWARDZERO == 0xC00,
              "fenv's constants are the x87 rounding field, as the table's control words have it");

namespace {

std::string Original(const std::string& text, std::size_t start, std::size_t comma)
{
    return text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
}

}  // namespace

// Collects flags first and builds the list afterwards, so "up,down,up" gives down, up. Every item
// is checked, even after "all", and one bad item rejects the whole text.
std::optional<TRoundings> ParseRoundings(const std::string& text, std::string& error)
{
    bool wanted[RoundingTable.size()] = {};
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // In any letter case, as the other words the options take.
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        for (char& c : item)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool known = false;
        if (item == "all") {
            for (bool& w : wanted)
                w = true;
            known = true;
        }
        for (const TRoundingEntry& entry : RoundingTable)
            if (item == entry.Name) {
                wanted[static_cast<std::size_t>(entry.Rounding)] = true;
                known = true;
            }
        if (!known) {
            // An empty item, as the trailing comma in "up," leaves, has nothing to quote, so the
            // message shows the whole text; otherwise it quotes the item in the letter case typed.
            error = item.empty() ? "\"" + text + "\" has an empty rounding mode"
                                 : "\"" + Original(text, start, comma) + "\" is not a rounding mode";
            return std::nullopt;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    TRoundings roundings;
    for (const TRoundingEntry& entry : RoundingTable)
        if (wanted[static_cast<std::size_t>(entry.Rounding)])
            roundings.push_back(entry.Rounding);
    return roundings;
}

namespace {

std::uint32_t Mxcsr()
{
    std::uint32_t value;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}

void SetMxcsr(std::uint32_t value) { asm volatile("ldmxcsr %0" : : "m"(value)); }

}  // namespace

TRoundingScope::TRoundingScope(TRounding rounding, bool x87Form)
{
    if (rounding == TRounding::Nearest)
        return;
    active_ = true;
    controlWord_ = platform::Get8087CW();
    mxcsr_ = Mxcsr();
    // Clears bits 10 and 11 before setting the mode: 0x1332 becomes 0x1732 for down.
    if (x87Form)
        platform::Set8087CW(static_cast<std::uint16_t>((controlWord_ & ~0x0C00u) | RoundingEntry(rounding).Fenv));
    else
        std::fesetround(RoundingEntry(rounding).Fenv);
}

TRoundingScope::~TRoundingScope()
{
    if (!active_)
        return;
    // Both registers go back whichever form was set, so the form need not be remembered.
    platform::Set8087CW(controlWord_);
    SetMxcsr(mxcsr_);
}

template <class T>
T StoreRounded(long double value, TRounding rounding)
{
    if constexpr (std::is_same_v<T, long double>) {
        return value;
    } else {
        const T nearest = static_cast<T>(value);  // under the program's control word
        // An exact value must stop here, or the step below could move it to a neighbour.
        if (rounding == TRounding::Nearest || std::isnan(value) || static_cast<long double>(nearest) == value)
            return nearest;
        // The store in the mode is the nearest value on the mode's side:
        // nearest itself when it lies there, its neighbour otherwise.
        const bool up = rounding == TRounding::Up || (rounding == TRounding::Zero && value < 0);
        // For 1 + 2^-30 as a float, nearest is 1, which lies below: down keeps it, up steps to 1 +
        // 2^-23.
        const bool above = static_cast<long double>(nearest) > value;
        if (above == up)
            return nearest;
        return std::nextafter(nearest, up ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity());
    }
}

// The body is visible only here, so another T needs its own line.
template float StoreRounded<float>(long double, TRounding);
template double StoreRounded<double>(long double, TRounding);
template long double StoreRounded<long double>(long double, TRounding);

}  // namespace accuracy
