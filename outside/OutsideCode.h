#pragma once
// A routine from outside as the measuring process holds it: its name, kind,
// source and code (TOutsideCode), and a callable that only says its form and
// precision. Calling that callable is a fault of the program, not of the
// routine: it ends the process with a message saying so, since the routine
// must be called in a worker process only.
#include "outside/RoutineCheck.h"
#include "variants/Routine.h"

#include <memory>
#include <string>

namespace outside {

// The callable of the form: x87 or c, whichever the form takes.
template <class T>
TRoutineCallable FormCallable(TRoutineForm form, TArcCosFunction<T> x87, TLibraryFunction<T> c)
{
    return form == TRoutineForm::X87 ? X87Callable<T>(x87) : CCallable<T>(c);
}

// The stand-in callable of the form and precision.
TRoutineCallable StandInCallable(TRoutineForm form, TPrecision precision);

// Its callable a stand-in of the kind's form.
TRoutine OutsideRoutine(const std::string& name, TRoutineKind kind, const std::string& source, TPrecision precision,
                        std::shared_ptr<const TOutsideCode> code);

// The form a routine's callable has.
TRoutineForm FormOf(const TRoutine& routine);

// A sealed in-memory copy of the file (memfd), which outlives the file and
// which nobody can change; throws EUsageError naming shownName.
int SealedCopy(const std::string& file, const std::string& shownName);

}  // namespace outside
