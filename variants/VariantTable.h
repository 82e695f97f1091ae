#pragma once
// The four variants: a row is a radio group's item index, a column a precision.
#include "variants/Precision.h"

constexpr int ArcCosVariantCount = 4;

struct TArcCosVariant {
    const char* Name;
    TArcCosSingleFunction Single;
    TArcCosDoubleFunction Double;
    TArcCosExtendedFunction Extended;
    // The instruction sequence of each column: "QV", "HRB" or "PLW".
    const char* SingleSequence;
    const char* DoubleSequence;
    const char* ExtendedSequence;
};

extern const TArcCosVariant ArcCosVariants[ArcCosVariantCount];

// The built-in routine of the precision's radio-group row index (0 to 3):
// the row's routine in the column of T.
template <class T>
TArcCosFunction<T> BuiltInRoutine(int index)
{
    const TArcCosVariant& variant = ArcCosVariants[index];
    if constexpr (TPrecisionOf<T>::value == TPrecision::Single)
        return variant.Single;
    else if constexpr (TPrecisionOf<T>::value == TPrecision::Double)
        return variant.Double;
    else
        return variant.Extended;
}
