#pragma once
// The C library's inverse cosine of each precision, as rows to compare the
// x87 routines with. The loops call it through a slot, as the variant runs
// call theirs, so that the compiler knows nothing of what the call does.
#include "variants/Precision.h"

template <class T>
using TLibraryFunction = T (*)(T x);

extern TLibraryFunction<float> LibrarySingleSlot;
extern TLibraryFunction<double> LibraryDoubleSlot;
extern TLibraryFunction<long double> LibraryExtendedSlot;

template <class T>
TLibraryFunction<T>& LibrarySlot();

// acosf, acos, acosl.
template <class T>
TLibraryFunction<T> LibraryArcCos();

// "acosf", "acos", "acosl".
template <class T>
const char* LibraryArcCosName();
