/*
 * Runs the three validation passes of one routine on one view, picking the float, double or long
 * double code at run time from the routine's own precision.
 */
#include "validation/PrecisionValidation.h"

#include "validation/RoundTrip.h"
#include "validation/SpecialPoints.h"
#include "validation/Sweep.h"

// T must be the routine's own precision: TRoutineCall<T> finds a function pointer only when the
// stored callable is of that type.
template <class T>
void ValidatePrecision(IValidationView& view, const TRoutine& routine)
{
    ValidateSweep<T>(view, routine);
    ValidateRoundTrip<T>(view, routine);
    // This pass starts no chart, so after the round trip it leaves that curve standing.
    ValidateSpecialPoints<T>(view, routine);
}

template void ValidatePrecision<float>(IValidationView&, const TRoutine&);
template void ValidatePrecision<double>(IValidationView&, const TRoutine&);
template void ValidatePrecision<long double>(IValidationView&, const TRoutine&);

void ValidatePrecision(IValidationView& view, const TRoutine& routine)
{
    ForPrecisionType(routine.Precision(),
                     [&](auto zero) { ValidatePrecision<decltype(zero)>(view, routine); });
}
