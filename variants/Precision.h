#pragma once
// The three x87 precisions, and the per-type facts the per-precision code is
// written once over (a template on float, double or long double).
#include "variants/ArcCosTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

enum class TPrecision { Single, Double, Extended };

// What every layer says of a precision, in one place: the command line, the
// routines from outside and the window read their words here. A new
// precision is a row here and its type in ForPrecisionType below.
struct TPrecisionEntry {
    TPrecision Precision;
    // As tables, logs and messages show it: "Single".
    const char* Name;
    // As options take it (in any letter case) and the check's child and the
    // assembled sequences' symbols write it: "single".
    const char* Word;
    // The C type a library function of the precision takes and returns.
    const char* CType;
};

inline constexpr std::array<TPrecisionEntry, 3> PrecisionTable = {{
    {TPrecision::Single, "Single", "single", "float"},
    {TPrecision::Double, "Double", "double", "double"},
    {TPrecision::Extended, "Extended", "extended", "long double"},
}};

constexpr const TPrecisionEntry& PrecisionEntry(TPrecision precision)
{
    return PrecisionTable[static_cast<std::size_t>(precision)];
}

// "Single", "Double" or "Extended".
constexpr const char* PrecisionWord(TPrecision precision) { return PrecisionEntry(precision).Name; }

// The precision whose word the text is, in any letter case ("double",
// "Double", "DOUBLE"); nothing for any other text.
std::optional<TPrecision> FindPrecision(const std::string& text);

// "single", "double", "extended": what an option lists as its choices.
std::vector<std::string> PrecisionWords();

// A set of precisions, as a command is asked to run them: every one unless
// narrowed.
class TPrecisionSet {
public:
    static constexpr TPrecisionSet All() { return TPrecisionSet((1u << PrecisionTable.size()) - 1); }
    static constexpr TPrecisionSet Only(TPrecision precision) { return TPrecisionSet(Bit(precision)); }
    constexpr TPrecisionSet() = default;

    constexpr bool Has(TPrecision precision) const { return (bits_ & Bit(precision)) != 0; }
    constexpr void Set(TPrecision precision, bool in) { bits_ = in ? bits_ | Bit(precision) : bits_ & ~Bit(precision); }
    constexpr bool operator==(const TPrecisionSet&) const = default;

private:
    constexpr explicit TPrecisionSet(std::uint8_t bits) : bits_(bits) {}
    static constexpr std::uint8_t Bit(TPrecision precision)
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(precision));
    }
    std::uint8_t bits_ = 0;
};

template <class T>
using TArcCosFunction = long double (*)(T x);

// Calls f with a value of the precision's type (0 as float, double or long
// double), so that code written once over the type runs for a precision
// known only at run time: ForPrecisionType(p, [&](auto zero) { using T = ...; }).
template <class F>
decltype(auto) ForPrecisionType(TPrecision precision, F&& f)
{
    switch (precision) {
    case TPrecision::Single:
        return f(0.0f);
    case TPrecision::Double:
        return f(0.0);
    case TPrecision::Extended:
        break;
    }
    return f(0.0L);
}

// The precision of float, double or long double (TPrecisionTraits<T> holds
// the rest of what a format is).
template <class T>
struct TPrecisionOf {
    static constexpr TPrecision value = std::is_same_v<T, float>    ? TPrecision::Single
                                        : std::is_same_v<T, double> ? TPrecision::Double
                                                                    : TPrecision::Extended;
};
