#include "accuracy/AccuracyRoutines.h"

namespace accuracy {

std::string AccuracyRoutineName(const TRoutine& routine)
{
    if (routine.Kind == TRoutineKind::CLibrary)
        return routine.Name + " (C library)";
    return routine.Name;
}

}  // namespace accuracy
