#include "validation/Sweep.h"

#include "validation/PassSteps.h"
#include "variants/ArcCosRTL.h"
#include "variants/ArcCosSlots.h"

using namespace validation;

template <class T>
void ValidateSweep(IValidationView& view)
{
    using V = TValidationValues<T>;
    // By the slots' invariant this is also the platform routine when
    // "ArcCos_RTL_IA32_1" is selected.
    const TArcCosFunction<T> arcCos = ArcCosSlot<T>();

    StartChartedPass<T>(view);
    TErrorTally tally(V::SweepTolerance);
    T x = -1;
    while (x < 1) {
        const long double reference = ArcCosRTLExtended(x);
        // Stored: rounded to the precision here.
        const T result = static_cast<T>(arcCos(x));
        const long double error = reference - result;
        DrawErrorPoint(view, x, error, V::ChartScale);
        CountError(view, tally, error);
        x = Advance(x, SweepStep);
    }
    FinishPass<T>(view, view.SelectedVariantName(TPrecisionOf<T>::value), tally);
}

template void ValidateSweep<float>(IValidationView&);
template void ValidateSweep<double>(IValidationView&);
template void ValidateSweep<long double>(IValidationView&);

void ValidateSingleSweep(IValidationView& view)
{
    ValidateSweep<float>(view);
}
void ValidateDoubleSweep(IValidationView& view)
{
    ValidateSweep<double>(view);
}
void ValidateExtendedSweep(IValidationView& view)
{
    ValidateSweep<long double>(view);
}
