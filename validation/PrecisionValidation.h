#pragma once
// The validation of one precision, what its validation button runs: the
// sweep, the cosine round trip and the special points on the variant in the
// precision's slot, three report lines in that order. A floating-point error
// in a pass ends it here too; nothing is caught.
#include "validation/ValidationView.h"

template <class T>
void ValidatePrecision(IValidationView& view);

void ValidateSinglePrecision(IValidationView& view);
void ValidateDoublePrecision(IValidationView& view);
void ValidateExtendedPrecision(IValidationView& view);
