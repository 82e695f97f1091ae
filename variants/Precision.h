#pragma once
// The three x87 precisions, and the per-type facts the per-precision code is
// written once over (a template on float, double or long double).
#include "variants/ArcCosTypes.h"

enum class TPrecision { Single, Double, Extended };

// "Single", "Double" or "Extended".
const char* PrecisionWord(TPrecision precision);

template <class T>
using TArcCosFunction = long double (*)(T x);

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
