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

// The routine of row index in the column of T; index must be 0 to 3.
template <class T>
TArcCosFunction<T> VariantRoutine(int index);
