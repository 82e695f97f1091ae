#pragma once
// Routines whose results the tests choose, as the routine values the passes
// take, and a fixture that hands each test the probe of its precision.
#include "validation/ValidationValues.h"
#include "variants/ArcCosRTL.h"
#include "variants/Routine.h"
#include "variants/RoutineRegistry.h"

#include <gtest/gtest.h>

#include <string>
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

// An x87 routine of precision T under a name; the passes put the name in
// their lines, so a test can tell whose line it reads.
template <class T>
TRoutine RoutineOf(TArcCosFunction<T> function, std::string name = "ArcCos_RTL_IA32_1")
{
    return {std::move(name), TRoutineKind::BuiltIn, "", X87Callable<T>(function), nullptr};
}

// The built-in routine of T at its radio-group row, as the program lists it.
template <class T>
TRoutine BuiltIn(int index)
{
    return TRoutineRegistry().BuiltIns(TPrecisionOf<T>::value).at(static_cast<std::size_t>(index));
}

// Each test starts with a fresh probe of its precision, which ProbeRoutine
// hands to a pass, and leaves it fresh for the next.
template <class T>
class ProbeRoutineTest : public ::testing::Test {
protected:
    void SetUp() override { TProbe<T>::Reset(); }
    void TearDown() override { TProbe<T>::Reset(); }
    static TRoutine ProbeRoutine(std::string name = "ArcCos_RTL_IA32_1")
    {
        return RoutineOf<T>(TProbe<T>::Call, std::move(name));
    }
};

using ValidationTypes = ::testing::Types<float, double, long double>;
