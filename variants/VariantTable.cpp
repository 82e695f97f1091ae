/*
 * Gives each radio-group row its routines, one per precision, with their sequence names. The row
 * order counts: BuiltInRoutine picks by index, and PlatformRoutine takes row 0.
 */
#include "variants/VariantTable.h"

#include "variants/ArcCosPLWUnit.h"
#include "variants/ArcCosRTL.h"
#include "variants/ArcCosUnit.h"

const TArcCosVariant ArcCosVariants[ArcCosVariantCount] = {
    {"ArcCos_RTL_IA32_1", ArcCosRTLSingle, ArcCosRTLDouble, ArcCosRTLExtended, "PLW", "QV", "QV"},
    {"ArcCos_QV_IA32_1", ArcCosQVSingle, ArcCosQVDouble, ArcCosQVExtended, "QV", "QV", "QV"},
    {"ArcCos_HRB_IA32_1", ArcCosHRBSingle, ArcCosHRBDouble, ArcCosHRBExtended, "HRB", "HRB", "HRB"},
    {"ArcCos_PLW_IA32_1", ArcCosPLWSingle, ArcCosPLWDouble, ArcCosPLWExtended, "PLW", "PLW", "PLW"},
};
