// Wall time of each validation pass drawn in the main window, on whatever Qt
// platform this runs on, beside the same pass with a view that draws
// nothing: what the drawing costs per point.
#include "ApplicationSetup.h"
#include "MainUnit.h"
#include "ProgramText.h"

#include "platform/FloatingPoint.h"
#include "validation/RoundTrip.h"
#include "validation/Sweep.h"
#include "variants/RoutineRegistry.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Draws nothing and only counts points. The count restarts at PassStarted, so that after repeated
// passes it holds the points of the last one, not the sum.
class TNullView : public IValidationView {
public:
    void PassStarted(TPrecision, const std::string&) override { points = 0; }
    void PointComputed(double, double) override { ++points; }
    void MaxErrorChanged(long double) override {}
    void PassFinished(bool, const std::string&) override {}
    int points = 0;
};

// Returns the fastest repeat in seconds, since interruptions by other work only lengthen a pass.
// The start value of 1e9 lies far above a real pass, so the first repeat replaces it.
double Seconds(void (*pass)(IValidationView&), IValidationView& view, int repeats)
{
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pass(view);
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    return best;
}

// The QV routine of the precision, the one the passes are timed on.
TRoutine QV(TPrecision precision) { return ArcCosRoutines().BuiltIns(precision).at(1); }

}  // namespace

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    QApplication application(argc, argv);
    SetupApplication();
    TMainForm form;
    form.show();
    // Handles the events that showing the window has queued, so that they do not fall into the
    // first timed pass.
    QApplication::processEvents();

    // The lambdas capture nothing and so convert to plain function pointers. Each looks its
    // routine up inside the timed pass, with both views alike, so this cost largely drops out of
    // the difference.
    const struct {
        const char* name;
        void (*pass)(IValidationView&);
    } passes[] = {
        {"Single sweep", [](IValidationView& v) { ValidateSweep<float>(v, QV(TPrecision::Single)); }},
        {"Double sweep", [](IValidationView& v) { ValidateSweep<double>(v, QV(TPrecision::Double)); }},
        {"Extended sweep", [](IValidationView& v) { ValidateSweep<long double>(v, QV(TPrecision::Extended)); }},
        {"Single round trip", [](IValidationView& v) { ValidateRoundTrip<float>(v, QV(TPrecision::Single)); }},
        {"Double round trip", [](IValidationView& v) { ValidateRoundTrip<double>(v, QV(TPrecision::Double)); }},
        {"Extended round trip",
         [](IValidationView& v) { ValidateRoundTrip<long double>(v, QV(TPrecision::Extended)); }},
    };
    std::printf("platform: %s\n", ToBytes(QGuiApplication::platformName()).c_str());
    std::printf("%-20s %7s %12s %12s %14s\n", "pass", "points", "window ms", "no-draw ms", "us/point drawn");
    for (const auto& p : passes) {
        TNullView null;
        const double bare = Seconds(p.pass, null, 5);
        const double drawn = Seconds(p.pass, form, 3);
        // The null view's count serves for the window too, since both run the same pass. With 50
        // ms drawn, 2 ms bare and 1000 points, the last column shows 0.048 / 1000 * 1e6 = 48.
        std::printf("%-20s %7d %12.1f %12.2f %14.1f\n", p.name, null.points, drawn * 1e3, bare * 1e3,
                    (drawn - bare) / null.points * 1e6);
    }
    return 0;
}
