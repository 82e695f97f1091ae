#include "validation/RoundTrip.h"

#include "validation/PassSteps.h"
#include "validation/X87Cosine.h"
#include "variants/ArcCosSlots.h"

using namespace validation;

template <class T>
void ValidateRoundTrip(IValidationView& view)
{
    using V = TValidationValues<T>;
    const TArcCosFunction<T> arcCos = ArcCosSlot<T>();

    StartChartedPass<T>(view);
    TErrorTally tally(V::RoundTripTolerance);
    T x = -1;
    while (x < 0) {
        const T cosine = static_cast<T>(X87Cosine(x));
        // The result as returned, with all the bits of ST(0).
        const long double error = arcCos(cosine) + static_cast<long double>(x);
        DrawErrorPoint(view, x, error, V::ChartScale);
        CountError(view, tally, error);
        x = Advance(x, static_cast<long double>(V::RoundTripStep));
    }
    FinishPass<T>(view, view.SelectedVariantName(TPrecisionOf<T>::value), tally);
}

template void ValidateRoundTrip<float>(IValidationView&);
template void ValidateRoundTrip<double>(IValidationView&);
template void ValidateRoundTrip<long double>(IValidationView&);

void ValidateSingleRoundTrip(IValidationView& view)
{
    ValidateRoundTrip<float>(view);
}
void ValidateDoubleRoundTrip(IValidationView& view)
{
    ValidateRoundTrip<double>(view);
}
void ValidateExtendedRoundTrip(IValidationView& view)
{
    ValidateRoundTrip<long double>(view);
}
