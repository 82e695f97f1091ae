#pragma once
// Routines for the slots, with the routine types, whose results the tests
// choose, and a fixture that puts the platform routines back afterwards.
#include "validation/ValidationValues.h"
#include "variants/ArcCosRTL.h"
#include "variants/ArcCosSlots.h"

#include <gtest/gtest.h>

#include <vector>

// The arccos exact to extended precision: the platform's extended routine on
// the argument widened exactly. Its radicand and square root are rounded to
// 64 bits and FPATAN is within an ulp, and at the special points it returns
// the nearest extended values (TestRoutines.ExactRoutineIsExactAtTheSpecialPoints).
template <class T>
long double ExactArcCos(T x)
{
    return ArcCosRTLExtended(x);
}

// A routine that records its arguments and computes `routine`, except at
// call number `chosenCall` (counted from 0), where it returns `chosenResult`.
template <class T>
struct TProbe {
    static inline std::vector<T> arguments;
    static inline long double (*routine)(T x) = ExactArcCos<T>;
    static inline int chosenCall = -1;
    static inline long double chosenResult = 0;

    static void Reset()
    {
        arguments.clear();
        routine = ExactArcCos<T>;
        chosenCall = -1;
        chosenResult = 0;
    }
    static long double Call(T x)
    {
        const int call = static_cast<int>(arguments.size());
        arguments.push_back(x);
        if (call == chosenCall)
            return chosenResult;
        return routine(x);
    }
};

// Each test starts with the probe in its precision's slot and leaves the
// platform routines in all slots, as the program starts.
template <class T>
class ProbeInSlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TProbe<T>::Reset();
        ArcCosSlot<T>() = TProbe<T>::Call;
    }
    void TearDown() override
    {
        TProbe<T>::Reset();
        SetArcCosSlotsToStartValues();
    }
};

using ValidationTypes = ::testing::Types<float, double, long double>;
