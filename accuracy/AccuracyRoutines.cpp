#include "accuracy/AccuracyRoutines.h"

namespace accuracy {

std::string AccuracyRoutineName(const TRoutine& routine)
{
    if (routine.Kind == TRoutineKind::CLibrary)
        return routine.Name + " (C library)";
    // Each lane its own argument: the row is of every lane.
    if (routine.Lanes > 1)
        return routine.Name + " (" + std::to_string(routine.Lanes) + " lanes)";
    return routine.Name;
}

}  // namespace accuracy
