#pragma once
// The three x87 precisions, and the per-type facts the per-precision code is
// written once over (a template on float, double or long double).
#include "variants/ArcCosTypes.h"

#include <type_traits>

enum class TPrecision { Single, Double, Extended };

// "Single", "Double" or "Extended".
constexpr const char* PrecisionWord(TPrecision precision)
{
    switch (precision) {
    case TPrecision::Single:
        return "Single";
    case TPrecision::Double:
        return "Double";
    case TPrecision::Extended:
        return "Extended";
    }
    return "";
}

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
