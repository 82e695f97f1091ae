#pragma once
// The special points: the routine under test at 0, 1, -1, 0.5 and -0.5,
// whose arccos are simple multiples of pi, and once through the cosine at
// pi/4; seven checks, no chart.
#include "validation/ValidationView.h"
#include "variants/Precision.h"
#include "variants/Routine.h"

#include <functional>
#include <iterator>

// The checks, in the order the pass runs them.
enum class TSpecialPoint {
    QuarterPiRoundTrip,  // 4 arccos(pi/4 rounded to T) through the cosine, against pi
    Zero,
    OneAsReturned,  // the result at 1 before it is stored: the error itself
    OneStored,
    MinusOne,
    Half,
    MinusHalf,
};
constexpr TSpecialPoint SpecialPointChecks[] = {
    TSpecialPoint::QuarterPiRoundTrip, TSpecialPoint::Zero, TSpecialPoint::OneAsReturned, TSpecialPoint::OneStored,
    TSpecialPoint::MinusOne,           TSpecialPoint::Half, TSpecialPoint::MinusHalf,
};
constexpr int SpecialPointCheckCount = static_cast<int>(std::size(SpecialPointChecks));

// The error e of one check.
template <class T>
long double SpecialPointError(const std::function<long double(T)>& arcCos, TSpecialPoint check);

template <class T>
void ValidateSpecialPoints(IValidationView& view, const TRoutine& routine);
