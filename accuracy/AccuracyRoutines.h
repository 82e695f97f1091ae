#pragma once
// The routines measured, as the program's registry lists them: the four
// variants of each precision, the C library's acosf, acos and acosl beside
// them to compare with, then the routines added from outside.
#include "variants/Routine.h"
#include "variants/RoutineRegistry.h"

#include <functional>
#include <string>
#include <vector>

namespace accuracy {

template <class T>
struct TAccuracyRoutine {
    std::string Name;
    // The result unrounded as in ST(0), or a C form's result widened exactly.
    TRoutineCall<T> Routine;
    // Optional: Routine over a block of arguments in one call, results[i]
    // what Routine(x[i]) returns, *done raised by one as each call returns
    // (what a routine's floating-point fault then leaves says its
    // argument). A routine measured alone in a worker process is called so,
    // its guard's entry paid once a block rather than once a call.
    void (*Block)(const T* x, long double* results, std::size_t count, std::size_t* done) = nullptr;
};

// How the table names a routine: the C library's with its source, as
// "acosf (C library)"; every other by its own name.
std::string AccuracyRoutineName(const TRoutine& routine);

// The registry's routines of T, in its order, as far as `keep` takes them
// by name: the program's registry, or the one given.
template <class T>
std::vector<TAccuracyRoutine<T>> AccuracyRoutines(const TRoutineRegistry& registry,
                                                  const std::function<bool(const std::string&)>& keep = {})
{
    std::vector<TAccuracyRoutine<T>> routines;
    for (const TRoutine& routine : registry.OfPrecision(TPrecisionOf<T>::value))
        if (!keep || keep(routine.Name))
            routines.push_back({AccuracyRoutineName(routine), TRoutineCall<T>(routine)});
    return routines;
}
template <class T>
std::vector<TAccuracyRoutine<T>> AccuracyRoutines(const std::function<bool(const std::string&)>& keep = {})
{
    return AccuracyRoutines<T>(ArcCosRoutines(), keep);
}

}  // namespace accuracy
