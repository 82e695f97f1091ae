#pragma once
// The three x87 precisions, and the per-type facts the per-precision code is
// written once over (a template on float, double or long double).
#include "variants/ArcCosTypes.h"

enum class TPrecision { Single, Double, Extended };

// "Single", "Double" or "Extended".
const char* PrecisionWord(TPrecision precision);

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

template <class T>
struct TPrecisionOf;
template <>
struct TPrecisionOf<float> {
    static constexpr TPrecision value = TPrecision::Single;
};
template <>
struct TPrecisionOf<double> {
    static constexpr TPrecision value = TPrecision::Double;
};
template <>
struct TPrecisionOf<long double> {
    static constexpr TPrecision value = TPrecision::Extended;
};
