/*
 * Feeds the rounded cosine of each x to the routine and counts how far the answer lies from -x.
 * Each error goes to the view first as a curve point, then as the running maximum, and the verdict
 * follows the loop. An exception from the routine leaves the pass without a verdict.
 */
#include "validation/RoundTrip.h"

#include "validation/PassSteps.h"
#include "validation/X87Cosine.h"

using namespace validation;

template <class T>
void ValidateRoundTrip(IValidationView& view, const TRoutine& routine)
{
    using V = TValidationValues<T>;
    const TPassCall<T> arcCos(routine);

    StartChartedPass<T>(view);
    // Near x = 0 the cosine is flat, so rounding it costs much of x. In single at x = -0.001, half
    // a unit of cos x, about 3E-8, divided by sin 0.001 shifts the answer by about 3E-5; the
    // sweep's 2E-7 could not hold here.
    TErrorTally tally(V::RoundTripTolerance);
    T x = -1;
    while (x < 0) {
        const T cosine = static_cast<T>(X87Cosine(x));
        // The result as returned, with all the bits of ST(0).
        const long double error = arcCos(cosine) + static_cast<long double>(x);
        DrawErrorPoint(view, x, error, V::ChartScale);
        CountError(view, tally, error);
        // The step has T's own precision before it is widened, unlike the sweep's extended 0.001,
        // so the two passes need not visit the same points.
        x = Advance(x, static_cast<long double>(V::RoundTripStep));
    }
    FinishPass<T>(view, routine.Name, tally);
}

template void ValidateRoundTrip<float>(IValidationView&, const TRoutine&);
template void ValidateRoundTrip<double>(IValidationView&, const TRoutine&);
template void ValidateRoundTrip<long double>(IValidationView&, const TRoutine&);
