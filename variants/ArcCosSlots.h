#pragma once
// The variant under test of each precision. The benchmark and the validation
// call through these; the radio groups' click handlers re-point them, so a
// slot always holds the routine of its group's selected item.
#include "variants/Precision.h"

extern TArcCosSingleFunction ArcCosSingleSlot;
extern TArcCosDoubleFunction ArcCosDoubleSlot;
extern TArcCosExtendedFunction ArcCosExtendedSlot;

// The platform routines, stored Extended, Double, Single.
void SetArcCosSlotsToStartValues();

// Stores the routine of row itemIndex in T's slot; any index outside 0 to 3
// (-1: nothing selected) leaves the slot as it is.
template <class T>
void SelectArcCosVariant(int itemIndex);

template <class T>
TArcCosFunction<T>& ArcCosSlot();
