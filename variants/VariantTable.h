#pragma once
// The four variants: a row is a radio group's item index, a column a precision.
#include "variants/ArcCosPLWUnit.h"
#include "variants/ArcCosRTL.h"
#include "variants/ArcCosUnit.h"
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

inline constexpr TArcCosVariant ArcCosVariants[ArcCosVariantCount] = {
    {"ArcCos_RTL_IA32_1", ArcCosRTLSingle, ArcCosRTLDouble, ArcCosRTLExtended, "PLW", "QV", "QV"},
    {"ArcCos_QV_IA32_1", ArcCosQVSingle, ArcCosQVDouble, ArcCosQVExtended, "QV", "QV", "QV"},
    {"ArcCos_HRB_IA32_1", ArcCosHRBSingle, ArcCosHRBDouble, ArcCosHRBExtended, "HRB", "HRB", "HRB"},
    {"ArcCos_PLW_IA32_1", ArcCosPLWSingle, ArcCosPLWDouble, ArcCosPLWExtended, "PLW", "PLW", "PLW"},
};

// The built-in routine of the precision's radio-group row index (0 to 3):
// the row's routine in the column of T.
template <class T>
constexpr TArcCosFunction<T> BuiltInRoutine(int index)
{
    const TArcCosVariant& variant = ArcCosVariants[index];
    if constexpr (TPrecisionOf<T>::value == TPrecision::Single)
        return variant.Single;
    else if constexpr (TPrecisionOf<T>::value == TPrecision::Double)
        return variant.Double;
    else
        return variant.Extended;
}

// The platform routine of T (item index 0) as a constant, so that a loop
// calls it directly instead of through a pointer.
template <class T>
inline constexpr TArcCosFunction<T> PlatformRoutine = BuiltInRoutine<T>(0);
