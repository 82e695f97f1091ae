#pragma once
// The validation of one routine, what its precision's validation button
// runs: the sweep, the cosine round trip and the special points, three
// report lines in that order. A floating-point error in a pass ends it here
// too; nothing is caught.
#include "validation/ValidationView.h"
#include "variants/Routine.h"

// The passes are those of the routine's own precision.
void ValidatePrecision(IValidationView& view, const TRoutine& routine);
