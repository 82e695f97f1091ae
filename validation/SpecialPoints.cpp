#include "validation/SpecialPoints.h"

#include "validation/PassSteps.h"
#include "validation/X87Cosine.h"

using namespace validation;

namespace {

// The result rounded to the precision, as storing it in a T does.
template <class T>
long double Stored(long double result)
{
    return static_cast<T>(result);
}

}  // namespace

template <class T>
long double SpecialPointError(const std::function<long double(T)>& arcCos, TSpecialPoint check)
{
    switch (check) {
    case TSpecialPoint::QuarterPiRoundTrip:
        // Also measures pi/4 rounded to T: with a perfect routine and
        // cosine, 4 * (pi/4 rounded) - pi is left.
        return 4 * X87Cosine(arcCos(TValidationValues<T>::QuarterPi)) - Pi;
    case TSpecialPoint::Zero:
        return HalfPi - Stored<T>(arcCos(0));
    case TSpecialPoint::OneAsReturned:
        // This check and the next differ by the rounding of the result at 1.
        return arcCos(1);
    case TSpecialPoint::OneStored:
        return 0 - Stored<T>(arcCos(1));
    case TSpecialPoint::MinusOne:
        return Pi - Stored<T>(arcCos(-1));
    case TSpecialPoint::Half:
        return ThirdPi - Stored<T>(arcCos(T(0.5)));
    case TSpecialPoint::MinusHalf:
        return TwoThirdsPi - Stored<T>(arcCos(T(-0.5)));
    }
    return 0;
}

template <class T>
void ValidateSpecialPoints(IValidationView& view, const TRoutine& routine)
{
    const TPassCall<T> arcCos(routine);
    const std::string& variantName = routine.Name;
    // The colour stays as the round trip left it until the verdict, and the
    // pass forces no repaint: the edit shows what the window paints.
    TErrorTally tally(TValidationValues<T>::SweepTolerance);
    for (const TSpecialPoint check : SpecialPointChecks)
        CountError(view, tally, SpecialPointError<T>(arcCos, check));
    FinishPass<T>(view, variantName, tally);
}

template long double SpecialPointError<float>(const std::function<long double(float)>&, TSpecialPoint);
template long double SpecialPointError<double>(const std::function<long double(double)>&, TSpecialPoint);
template long double SpecialPointError<long double>(const std::function<long double(long double)>&, TSpecialPoint);
template void ValidateSpecialPoints<float>(IValidationView&, const TRoutine&);
template void ValidateSpecialPoints<double>(IValidationView&, const TRoutine&);
template void ValidateSpecialPoints<long double>(IValidationView&, const TRoutine&);
