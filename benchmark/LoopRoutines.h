#pragma once
// The platform routine of each type, which the platform run calls directly
// (named here, so that the loops address it instead of calling for it).
#include "variants/ArcCosRTL.h"
#include "variants/Routine.h"

template <class T>
struct TLoopRoutines;

template <>
struct TLoopRoutines<float> {
    static constexpr TArcCosFunction<float> Platform = ArcCosRTLSingle;
};
template <>
struct TLoopRoutines<double> {
    static constexpr TArcCosFunction<double> Platform = ArcCosRTLDouble;
};
template <>
struct TLoopRoutines<long double> {
    static constexpr TArcCosFunction<long double> Platform = ArcCosRTLExtended;
};
