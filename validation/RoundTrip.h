#pragma once
// The cosine round trip: for x = -1, -0.999, ... up to just below 0 the
// routine under test applied to cos x, rounded to the precision, should give
// back -x; the error arccos(cos x) + x is drawn scaled on the chart.
#include "validation/ValidationView.h"
#include "variants/Routine.h"

template <class T>
void ValidateRoundTrip(IValidationView& view, const TRoutine& routine);
