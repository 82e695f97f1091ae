#pragma once
// The sweep: the routine under test at x = -1, -0.999, ... up to just below 1
// against the extended platform routine, each error drawn scaled on the chart.
#include "validation/ValidationView.h"

template <class T>
void ValidateSweep(IValidationView& view);

void ValidateSingleSweep(IValidationView& view);
void ValidateDoubleSweep(IValidationView& view);
void ValidateExtendedSweep(IValidationView& view);
