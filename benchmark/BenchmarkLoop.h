#pragma once
// The timed loops of the benchmark run, kept in a file of their own so that
// nothing else is compiled into them and their code can be read back with
// objdump. Each pass makes the seven calls in position order; each argument
// is read from its input variable at the call, and each result is stored to
// its result variable, rounded to T by the store, before the next call.
#include "variants/Routine.h"

#include <cstdint>

// Calls the platform routine of T directly.
template <class T>
void PlatformTimedLoop(std::uint32_t loopCount);

// Calls the routine it is handed, an x87 routine.
template <class T>
void VariantTimedLoop(TArcCosFunction<T> routine, std::uint32_t loopCount);

// Calls a function of the C form (the C library's inverse cosine, or one
// from a shared library): the same loop, beside the x87 routines; not one
// of the window's runs.
template <class T>
void LibraryTimedLoop(TLibraryFunction<T> routine, std::uint32_t loopCount);

// Calls a routine through its state (either form): the same passes, each
// call one more indirection than a plain pointer's.
template <class T>
void StatefulTimedLoop(const TStatefulCall<T>& routine, std::uint32_t loopCount);
