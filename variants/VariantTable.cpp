/*
 * Selects a routine by row index and floating-point type: one constant table holds the function
 * pointers, and each specialisation reads its own column.
 */
#include "variants/VariantTable.h"

#include "variants/ArcCosPLWUnit.h"
#include "variants/ArcCosRTL.h"
#include "variants/ArcCosUnit.h"

// Initialised by position, so swapped sequence strings would still compile; reordering rows
// changes what every index selects.
const TArcCosVariant ArcCosVariants[ArcCosVariantCount] = {
    {"ArcCos_RTL_IA32_1", ArcCosRTLSingle, ArcCosRTLDouble, ArcCosRTLExtended, "PLW", "QV", "QV"},
    {"ArcCos_QV_IA32_1", ArcCosQVSingle, ArcCosQVDouble, ArcCosQVExtended, "QV", "QV", "QV"},
    {"ArcCos_HRB_IA32_1", ArcCosHRBSingle, ArcCosHRBDouble, ArcCosHRBExtended, "HRB", "HRB", "HRB"},
    {"ArcCos_PLW_IA32_1", ArcCosPLWSingle, ArcCosPLWDouble, ArcCosPLWExtended, "PLW", "PLW", "PLW"},
};

template <>
TArcCosFunction<float> VariantRoutine<float>(int index)
{
    // Index 2 with float gives ArcCosHRBSingle.
    return ArcCosVariants[index].Single;
}
template <>
TArcCosFunction<double> VariantRoutine<double>(int index)
{
    return ArcCosVariants[index].Double;
}
template <>
TArcCosFunction<long double> VariantRoutine<long double>(int index)
{
    return ArcCosVariants[index].Extended;
}
