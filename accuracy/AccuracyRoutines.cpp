#include "accuracy/AccuracyRoutines.h"

#include "variants/RoutineRegistry.h"

namespace accuracy {

std::string AccuracyRoutineName(const TRoutine& routine)
{
    if (routine.Kind == TRoutineKind::CLibrary)
        return routine.Name + " (C library)";
    return routine.Name;
}

template <class T>
std::vector<TAccuracyRoutine<T>> AccuracyRoutines(const std::function<bool(const std::string&)>& keep)
{
    std::vector<TAccuracyRoutine<T>> routines;
    for (const TRoutine& routine : ArcCosRoutines().OfPrecision(TPrecisionOf<T>::value))
        if (!keep || keep(routine.Name))
            routines.push_back({AccuracyRoutineName(routine), TRoutineCall<T>(routine)});
    return routines;
}

template std::vector<TAccuracyRoutine<float>> AccuracyRoutines<float>(
    const std::function<bool(const std::string&)>&);
template std::vector<TAccuracyRoutine<double>> AccuracyRoutines<double>(
    const std::function<bool(const std::string&)>&);
template std::vector<TAccuracyRoutine<long double>> AccuracyRoutines<long double>(
    const std::function<bool(const std::string&)>&);

}  // namespace accuracy
