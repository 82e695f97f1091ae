/*
 * Compares the routine, rounded to T, with the extended platform routine at steps of 0.001 over
 * [-1, 1). Each difference goes to the view as a curve point and then into the running maximum,
 * which decides the verdict after the loop. An exception from the routine leaves the pass without
 * a verdict.
 */
#include "validation/Sweep.h"

#include "validation/PassSteps.h"
#include "variants/ArcCosRTL.h"

using namespace validation;

template <class T>
void ValidateSweep(IValidationView& view, const TRoutine& routine)
{
    using V = TValidationValues<T>;
    const TPassCall<T> arcCos(routine);

    StartChartedPass<T>(view);
    TErrorTally tally(V::SweepTolerance);
    T x = -1;
    while (x < 1) {
        const long double reference = ArcCosRTLExtended(x);
        // Stored: rounded to the precision here.
        const T result = static_cast<T>(arcCos(x));
        // The result widens to extended exactly, so the error includes the rounding to T but no
        // further loss from the conversion.
        const long double error = reference - result;
        DrawErrorPoint(view, x, error, V::ChartScale);
        CountError(view, tally, error);
        // Each stored sum is rounded to T and the next step starts from it, so x drifts from exact
        // multiples of 0.001 and the number of points can depend on the precision.
        x = Advance(x, SweepStep);
    }
    FinishPass<T>(view, routine.Name, tally);
}

template void ValidateSweep<float>(IValidationView&, const TRoutine&);
template void ValidateSweep<double>(IValidationView&, const TRoutine&);
template void ValidateSweep<long double>(IValidationView&, const TRoutine&);
