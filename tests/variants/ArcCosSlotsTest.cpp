/*
 * Checks that choosing a variant row for one precision repoints that precision's slot, and that a
 * row outside 0 to 3 leaves the slot as it was. The slots are global and keep their value from one
 * test to the next, so each check first puts them in a known state.
 */
#include "variants/ArcCosRTL.h"
#include "variants/ArcCosSlots.h"
#include "variants/VariantTable.h"

#include <gtest/gtest.h>

namespace {

template <class T>
void CheckSelection()
{
    SetArcCosSlotsToStartValues();
    EXPECT_EQ(ArcCosSlot<T>(), VariantRoutine<T>(0));
    for (int i : {2, 0, 3, 1, 0}) {
        SelectArcCosVariant<T>(i);
        EXPECT_EQ(ArcCosSlot<T>(), VariantRoutine<T>(i)) << i;
    }
    SelectArcCosVariant<T>(3);
    for (int outside : {-1, 4, 100}) {
        SelectArcCosVariant<T>(outside);
        EXPECT_EQ(ArcCosSlot<T>(), VariantRoutine<T>(3)) << outside;
    }
}

}  // namespace

TEST(ArcCosSlots, StartValuesAreThePlatformRoutines)
{
    // Each slot is moved off row 0 first, so the reset has something to undo.
    SelectArcCosVariant<float>(1);
    SelectArcCosVariant<double>(2);
    SelectArcCosVariant<long double>(3);
    SetArcCosSlotsToStartValues();
    EXPECT_EQ(ArcCosSingleSlot, &ArcCosRTLSingle);
    EXPECT_EQ(ArcCosDoubleSlot, &ArcCosRTLDouble);
    EXPECT_EQ(ArcCosExtendedSlot, &ArcCosRTLExtended);
}

TEST(ArcCosSlots, SelectionRepointsOnlyItsOwnSlot)
{
    CheckSelection<float>();
    CheckSelection<double>();
    CheckSelection<long double>();

    SetArcCosSlotsToStartValues();
    SelectArcCosVariant<double>(2);
    EXPECT_EQ(ArcCosSingleSlot, &ArcCosRTLSingle);
    EXPECT_EQ(ArcCosExtendedSlot, &ArcCosRTLExtended);
}
