#pragma once
// The special points: the routine under test at 0, 1, -1, 0.5 and -0.5,
// whose arccos are simple multiples of pi, and once through the cosine at
// pi/4; seven checks, no chart.
#include "validation/ValidationView.h"
#include "variants/Precision.h"

constexpr int SpecialPointCheckCount = 7;

// The error e of check 1 to 7, in the order the pass runs them.
template <class T>
long double SpecialPointError(TArcCosFunction<T> arcCos, int check);

template <class T>
void ValidateSpecialPoints(IValidationView& view);

void ValidateSingleSpecialPoints(IValidationView& view);
void ValidateDoubleSpecialPoints(IValidationView& view);
void ValidateExtendedSpecialPoints(IValidationView& view);
