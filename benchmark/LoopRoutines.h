#pragma once
// What the timed loops call, by type: the platform routine, the slot of the
// variant under test and the C library's slot. Named here, not reached
// through the accessor functions, so that the loops address them directly
// instead of calling for them.
#include "benchmark/LibraryRoutines.h"
#include "variants/ArcCosRTL.h"
#include "variants/ArcCosSlots.h"

template <class T>
struct TLoopRoutines;

template <>
struct TLoopRoutines<float> {
    static constexpr auto& Slot = ArcCosSingleSlot;
    static constexpr TArcCosFunction<float> Platform = ArcCosRTLSingle;
    static constexpr auto& Library = LibrarySingleSlot;
};
template <>
struct TLoopRoutines<double> {
    static constexpr auto& Slot = ArcCosDoubleSlot;
    static constexpr TArcCosFunction<double> Platform = ArcCosRTLDouble;
    static constexpr auto& Library = LibraryDoubleSlot;
};
template <>
struct TLoopRoutines<long double> {
    static constexpr auto& Slot = ArcCosExtendedSlot;
    static constexpr TArcCosFunction<long double> Platform = ArcCosRTLExtended;
    static constexpr auto& Library = LibraryExtendedSlot;
};
