/*
 * Holds one global function pointer per precision and the means to re-point it. ArcCosSlot<T>
 * turns a type into a reference to its pointer, and SelectArcCosVariant<T> assigns through that
 * reference after checking the row. The pointers are plain shared state, so a change is seen by
 * every later call through the slot.
 */
#include "variants/ArcCosSlots.h"

#include "variants/ArcCosRTL.h"
#include "variants/VariantTable.h"

// Function addresses are constants, so the slots are already filled before any constructor of a
// global object runs.
TArcCosSingleFunction ArcCosSingleSlot = ArcCosRTLSingle;
TArcCosDoubleFunction ArcCosDoubleSlot = ArcCosRTLDouble;
TArcCosExtendedFunction ArcCosExtendedSlot = ArcCosRTLExtended;

void SetArcCosSlotsToStartValues()
{
    ArcCosExtendedSlot = ArcCosRTLExtended;
    ArcCosDoubleSlot = ArcCosRTLDouble;
    ArcCosSingleSlot = ArcCosRTLSingle;
}

template <>
TArcCosFunction<float>& ArcCosSlot<float>()
{
    return ArcCosSingleSlot;
}
template <>
TArcCosFunction<double>& ArcCosSlot<double>()
{
    return ArcCosDoubleSlot;
}
template <>
TArcCosFunction<long double>& ArcCosSlot<long double>()
{
    return ArcCosExtendedSlot;
}

template <class T>
void SelectArcCosVariant(int itemIndex)
{
    // The row is checked before the table is read; -1 therefore keeps the previous routine instead
    // of clearing the slot.
    if (itemIndex >= 0 && itemIndex < ArcCosVariantCount)
        ArcCosSlot<T>() = VariantRoutine<T>(itemIndex);
}

template void SelectArcCosVariant<float>(int);
template void SelectArcCosVariant<double>(int);
template void SelectArcCosVariant<long double>(int);
