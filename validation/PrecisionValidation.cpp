/*
 * Turns the routine's run-time precision into a type T, on which the three pass templates run.
 */
#include "validation/PrecisionValidation.h"

#include "validation/RoundTrip.h"
#include "validation/SpecialPoints.h"
#include "validation/Sweep.h"

void ValidatePrecision(IValidationView& view, const TRoutine& routine)
{
    // Only the type of zero is used, never its value.
    ForPrecisionType(routine.Precision(), [&](auto zero) {
        using T = decltype(zero);
        ValidateSweep<T>(view, routine);
        ValidateRoundTrip<T>(view, routine);
        ValidateSpecialPoints<T>(view, routine);
    });
}
