#pragma once
// What happens in a validation pass, as the window hears of it. The window
// decides what each event looks like (the edit's colour, the series drawn);
// tests implement it with a recorder.
#include "variants/Precision.h"

#include <string>

class IValidationView {
public:
    virtual ~IValidationView() = default;
    // A pass that draws its error curve begins: the curve of the precision,
    // scaled as the caption says, starts empty.
    virtual void PassStarted(TPrecision precision, const std::string& axisCaption) = 0;
    // A point of the error curve, in the order computed. The screen may show
    // it at the screen's next frame; it is shown before anything else
    // changes.
    virtual void PointComputed(double x, double y) = 0;
    // The running largest error, which the edit shows in the general
    // 15-digit format. A pass reports it after every error it counts; the
    // view formats it only when it differs from what the edit shows.
    virtual void MaxErrorChanged(long double maxError) = 0;
    // The pass's verdict and its report line.
    virtual void PassFinished(bool passed, const std::string& reportLine) = 0;
};
