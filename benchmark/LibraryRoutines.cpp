/*
 * Binds the C library's inverse cosine to each of three precisions, as a writable slot that starts
 * at the function, the function's address and its name. The templates are only specialised, so
 * another type fails to link.
 */
#include "benchmark/LibraryRoutines.h"

// The C names, not std::acos: each is one function whose address needs no
// cast to pick an overload.
#include <math.h>

TLibraryFunction<float> LibrarySingleSlot = ::acosf;
TLibraryFunction<double> LibraryDoubleSlot = ::acos;
TLibraryFunction<long double> LibraryExtendedSlot = ::acosl;

template <>
TLibraryFunction<float>& LibrarySlot<float>()
{
    // By reference, so that assigning to the result redirects later calls through the slot.
    return LibrarySingleSlot;
}
template <>
TLibraryFunction<double>& LibrarySlot<double>()
{
    return LibraryDoubleSlot;
}
template <>
TLibraryFunction<long double>& LibrarySlot<long double>()
{
    return LibraryExtendedSlot;
}

template <>
TLibraryFunction<float> LibraryArcCos<float>()
{
    return ::acosf;
}
template <>
TLibraryFunction<double> LibraryArcCos<double>()
{
    return ::acos;
}
template <>
TLibraryFunction<long double> LibraryArcCos<long double>()
{
    return ::acosl;
}

template <>
const char* LibraryArcCosName<float>()
{
    return "acosf";
}
template <>
const char* LibraryArcCosName<double>()
{
    return "acos";
}
template <>
const char* LibraryArcCosName<long double>()
{
    return "acosl";
}
