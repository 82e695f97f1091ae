#include "validation/PrecisionValidation.h"

#include "validation/RoundTrip.h"
#include "validation/SpecialPoints.h"
#include "validation/Sweep.h"

template <class T>
void ValidatePrecision(IValidationView& view)
{
    ValidateSweep<T>(view);
    ValidateRoundTrip<T>(view);
    ValidateSpecialPoints<T>(view);
}

template void ValidatePrecision<float>(IValidationView&);
template void ValidatePrecision<double>(IValidationView&);
template void ValidatePrecision<long double>(IValidationView&);

void ValidateSinglePrecision(IValidationView& view)
{
    ValidatePrecision<float>(view);
}
void ValidateDoublePrecision(IValidationView& view)
{
    ValidatePrecision<double>(view);
}
void ValidateExtendedPrecision(IValidationView& view)
{
    ValidatePrecision<long double>(view);
}
