#pragma once
// The sweep: the routine under test at x = -1, -0.999, ... up to just below 1
// against the extended platform routine, each error drawn scaled on the chart.
#include "validation/ValidationView.h"
#include "variants/Routine.h"

template <class T>
void ValidateSweep(IValidationView& view, const TRoutine& routine);
