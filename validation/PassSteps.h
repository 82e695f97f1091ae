#pragma once
// The steps the three passes share.
#include "validation/ErrorTally.h"
#include "validation/ValidationReportLine.h"
#include "validation/ValidationValues.h"
#include "validation/ValidationView.h"

#include "platform/Exceptions.h"
#include "variants/PrecisionTraits.h"
#include "variants/Routine.h"

#include <cstdio>
#include <string>

namespace validation {

// The routine under test as a pass calls it. A floating-point fault of a
// routine from outside ends the pass with the usual message, the routine's
// name and the argument, since such a routine may fault where the check
// before loading it did not look; a built-in's fault keeps its plain message.
template <class T>
class TPassCall {
public:
    explicit TPassCall(const TRoutine& routine) : call_(routine), routine_(routine), outside_(routine.FromOutside()) {}

    long double operator()(T x) const
    {
        if (!outside_)
            return call_(x);
        try {
            return call_(x);
        } catch (const platform::EMathError& fault) {
            char argument[64];
            std::snprintf(argument, sizeof argument, "%.*Lg", TPrecisionTraits<T>::DecimalDigits,
                          static_cast<long double>(x));
            throw platform::EMathError(std::string(fault.what()) + " in " + routine_.Name + " (" +
                                       TPrecisionTraits<T>::Word + ") at x = " + argument);
        }
    }

private:
    TRoutineCall<T> call_;
    const TRoutine& routine_;
    bool outside_;
};

// A pass that draws its curve begins.
template <class T>
void StartChartedPass(IValidationView& view)
{
    view.PassStarted(TPrecisionOf<T>::value, TValidationValues<T>::ChartCaption);
}

// One point of the curve, in the order computed, so the curve grows on the
// screen. The scaled error is formed in extended and only then rounded to
// double.
inline void DrawErrorPoint(IValidationView& view, long double x, long double error, long double scale)
{
    const long double scaled = error * scale;
    view.PointComputed(static_cast<double>(x), static_cast<double>(scaled));
}

inline void CountError(IValidationView& view, TErrorTally& tally, long double error)
{
    tally.Add(error);
    view.MaxErrorChanged(tally.MaxError());
}

// The verdict with its line.
template <class T>
void FinishPass(IValidationView& view, const std::string& variantName, const TErrorTally& tally)
{
    view.PassFinished(tally.Passed(),
                      ValidationReportLine(variantName, TPrecisionOf<T>::value, tally.Passed(), tally.MaxError()));
}

// x + step formed in extended, then rounded to x's type as it is stored:
// adding two floats or two doubles directly would round only once, in SSE,
// and walk a different sequence of points.
template <class T>
T Advance(T x, long double step)
{
    const long double sum = static_cast<long double>(x) + step;
    return static_cast<T>(sum);
}

}  // namespace validation
