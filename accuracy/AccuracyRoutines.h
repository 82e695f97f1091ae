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
    std::function<void(const T* x, long double* results, std::size_t count, std::size_t* done)> Block;
};

// The Block of a routine whose code takes several arguments at once (a
// vector function, each lane its own), or none.
template <class T>
std::function<void(const T*, long double*, std::size_t, std::size_t*)> LanesBlock(const TRoutine& routine)
{
    const auto* of = routine.Callable.Of<T>();
    if (of == nullptr || !of->State || of->State->Lanes() <= 1)
        return {};
    return [state = of->State](const T* x, long double* results, std::size_t count, std::size_t* done) {
        state->Calls(x, results, count, done);
    };
}

// How the table names a routine: the C library's with its source, as
// "acosf (C library)", a vector function with its lanes, as
// "_ZGVdN8v_acosf (8 lanes)"; every other by its own name.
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
            routines.push_back({AccuracyRoutineName(routine), TRoutineCall<T>(routine), LanesBlock<T>(routine)});
    return routines;
}
template <class T>
std::vector<TAccuracyRoutine<T>> AccuracyRoutines(const std::function<bool(const std::string&)>& keep = {})
{
    return AccuracyRoutines<T>(ArcCosRoutines(), keep);
}

}  // namespace accuracy
