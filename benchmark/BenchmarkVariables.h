#pragma once
// The seven arguments of a benchmark run and the variables the timed loops
// read them from and store their results to, one group per precision.
#include "variants/Precision.h"

#include <cstdint>

constexpr int BenchmarkInputCount = 7;

// Every result variable holds this before the loop starts, so a call that
// stored nothing would show in the mean.
constexpr int BenchmarkResultStart = 999999;

// The arguments -0.1, -0.2, -0.3, 0.4, 0.5, 0.6, 0.7 as the nearest value of
// T: the quotient of two exact integers is rounded once, to T.
template <class T>
inline constexpr T BenchmarkInputValues[BenchmarkInputCount] = {
    T(-1) / T(10), T(-2) / T(10), T(-3) / T(10), T(4) / T(10), T(5) / T(10), T(6) / T(10), T(7) / T(10),
};

// The benchmark variables of each precision, shared by its runs. The loops
// read and write them in memory; their mean is shown after the loop, so no
// call can be dropped as having no effect.
extern float SingleInputs[BenchmarkInputCount];
extern float SingleResults[BenchmarkInputCount];
extern double DoubleInputs[BenchmarkInputCount];
extern double DoubleResults[BenchmarkInputCount];
extern long double ExtendedInputs[BenchmarkInputCount];
extern long double ExtendedResults[BenchmarkInputCount];

template <class T>
using TBenchmarkValues = T[BenchmarkInputCount];

// The variables above by type: SingleInputs for float, and so on. The loops
// name them through these, so that they address the arrays directly.
template <class T>
inline TBenchmarkValues<T>& BenchmarkInputs()
{
    if constexpr (TPrecisionOf<T>::value == TPrecision::Single)
        return SingleInputs;
    else if constexpr (TPrecisionOf<T>::value == TPrecision::Double)
        return DoubleInputs;
    else
        return ExtendedInputs;
}
template <class T>
inline TBenchmarkValues<T>& BenchmarkResults()
{
    if constexpr (TPrecisionOf<T>::value == TPrecision::Single)
        return SingleResults;
    else if constexpr (TPrecisionOf<T>::value == TPrecision::Double)
        return DoubleResults;
    else
        return ExtendedResults;
}
