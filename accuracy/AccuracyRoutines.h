#pragma once
// The routines measured: the four variants of each precision, and the C
// library's acosf, acos and acosl beside them to compare with.
#include "variants/Precision.h"

#include <string>
#include <vector>

namespace accuracy {

template <class T>
struct TAccuracyRoutine {
    std::string Name;
    TArcCosFunction<T> Routine;  // the result unrounded, as in ST(0)
};

// The variants in the table's order, then the C library's routine.
template <class T>
std::vector<TAccuracyRoutine<T>> AccuracyRoutines();

// The C library's routine of T, its float or double result widened exactly.
extern "C" long double LibraryArcCosSingle(float x);
extern "C" long double LibraryArcCosDouble(double x);
extern "C" long double LibraryArcCosExtended(long double x);

}  // namespace accuracy
