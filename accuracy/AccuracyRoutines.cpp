/*
 * Makes the list of routines to measure for one precision from a registry, each with its name for
 * the table and a callable for type T. The templates are defined here and instantiated at the end
 * for the three types.
 */
#include "accuracy/AccuracyRoutines.h"

namespace accuracy {

std::string AccuracyRoutineName(const TRoutine& routine)
{
    if (routine.Kind == TRoutineKind::CLibrary)
        return routine.Name + " (C library)";
    return routine.Name;
}

template <class T>
std::vector<TAccuracyRoutine<T>> AccuracyRoutines(const TRoutineRegistry& registry,
                                                  const std::function<bool(const std::string&)>& keep)
{
    std::vector<TAccuracyRoutine<T>> routines;
    // The filter sees the registry's name, not the table's: "acosf" is matched, though the row
    // reads "acosf (C library)". An empty filter is tested first because calling an empty
    // std::function throws.
    for (const TRoutine& routine : registry.OfPrecision(TPrecisionOf<T>::value))
        if (!keep || keep(routine.Name))
            routines.push_back({AccuracyRoutineName(routine), TRoutineCall<T>(routine)});
    return routines;
}

template <class T>
std::vector<TAccuracyRoutine<T>> AccuracyRoutines(const std::function<bool(const std::string&)>& keep)
{
    return AccuracyRoutines<T>(ArcCosRoutines(), keep);
}

using TKeep = std::function<bool(const std::string&)>;
// Another type T needs its own two lines here, or its callers do not link.
template std::vector<TAccuracyRoutine<float>> AccuracyRoutines<float>(const TKeep&);
template std::vector<TAccuracyRoutine<double>> AccuracyRoutines<double>(const TKeep&);
template std::vector<TAccuracyRoutine<long double>> AccuracyRoutines<long double>(const TKeep&);
template std::vector<TAccuracyRoutine<float>> AccuracyRoutines<float>(const TRoutineRegistry&, const TKeep&);
template std::vector<TAccuracyRoutine<double>> AccuracyRoutines<double>(const TRoutineRegistry&, const TKeep&);
template std::vector<TAccuracyRoutine<long double>> AccuracyRoutines<long double>(const TRoutineRegistry&,
                                                                                  const TKeep&);

}  // namespace accuracy
