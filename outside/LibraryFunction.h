#pragma once
// A library function (--function [NAME=]LIBRARY:SYMBOL:PRECISION): arccos as
// a shared library exports it, float f(float), double f(double) or
// long double f(long double) for PRECISION single, double or extended.
// LIBRARY is a path or a name the dynamic loader finds (libm.so.6); it may
// hold ':' itself, so the text is split at its last two. NAME (letters,
// digits, '_', then '=') names the routine, which is otherwise named after
// SYMBOL: libm's acos beside the C library's own needs a name of its own.
// A vector function (VectorNames.h) is one by its name, or by :LANES after
// PRECISION; it is checked to run on this processor and called under the
// vector function ABI, a routine of kind VectorFunction with its lanes.
#include "outside/RoutineCheck.h"
#include "variants/Routine.h"

#include <chrono>
#include <string>

namespace outside {

struct TFunctionName {
    // The routine's name; the symbol's when empty.
    std::string Name;
    std::string Library;
    std::string Symbol;
    TPrecision Precision = TPrecision::Single;
    // :LANES, or 0 when not given (a vector function's name then says it).
    int Lanes = 0;
};

// Throws EUsageError for a text that is not LIBRARY:SYMBOL:PRECISION.
TFunctionName ParseFunctionName(const std::string& text);

// Checks the function in a child process (RoutineCheck.h), since loading a
// library already runs its code, and loads it into this process only when
// it passed: of kind LibraryFunction, named NAME or after the symbol, its
// source LIBRARY:SYMBOL. Throws EUsageError for a malformed text, a library
// that cannot be loaded or a symbol it does not have; ERefused when the
// check refused the function. A function that passed but whose results are
// nowhere near arccos is still added; `warning`, when given, then gets what
// to tell the user, which names the C type it was called as.
TRoutine LoadLibraryFunction(const std::string& text, std::chrono::milliseconds timeLimit = DefaultCallTimeLimit,
                             std::string* warning = nullptr);

// The same for the parts given one by one (the window's fields); throws
// EUsageError for an empty library or symbol, or a name that is not one.
TRoutine LoadLibraryFunction(const TFunctionName& name, std::chrono::milliseconds timeLimit = DefaultCallTimeLimit,
                             std::string* warning = nullptr);

// --library LIBRARY: every arccos the library exports (VectorNames.h's
// ArcCosName: scalar and vector, each precision) that this processor runs,
// each checked and loaded as LoadLibraryFunction loads it, named after its
// symbol; symbols at one address are one routine, named after the shortest
// of them, its Aliases the others. A name the registry holds already (libm's
// acosf beside the C library's) is prefixed with the library's stem
// (libm_acosf). Throws EUsageError for a library that cannot be found or
// exports no arccos; ERefused as LoadLibraryFunction does. `warning` gets
// what to tell: the functions passed over for want of an instruction set.
std::vector<TRoutine> LoadLibraryArcCos(const std::string& library, const std::vector<std::string>& namesTaken,
                                        std::chrono::milliseconds timeLimit = DefaultCallTimeLimit,
                                        std::string* warning = nullptr);

}  // namespace outside
