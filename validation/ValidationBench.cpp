// How long each pass takes when drawing costs nothing: the arithmetic, the
// calls of the routine and the number texts. The window's own figures, with
// the chart drawn after every point, are measured against these.
#include "platform/FloatingPoint.h"
#include "validation/RoundTrip.h"
#include "validation/ExactValuePoints.h"
#include "validation/PrecisionValidation.h"
#include "validation/Sweep.h"
#include "variants/ArcCosSlots.h"
#include "variants/VariantTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

class TNullView : public IValidationView {
public:
    // Only the pointer is kept, so the name it points to must stay alive until the last report
    // line is built.
    const char* variantName = "ArcCos_RTL_IA32_1";
    // Off for the timed runs, so console output is not measured; main turns it on for the
    // verdicts.
    bool printLines = false;

    void SetMaxErrorColor(platform::TColor) override {}
    void SetMaxErrorText(const std::string&) override {}
    void SetChartLeftAxisLabel(const std::string&) override {}
    void ClearSeries1() override {}
    void AddSeries1Point(double, double) override {}
    void Repaint() override {}
    std::string SelectedVariantName(TPrecision) override { return variantName; }
    void AppendReportLine(const std::string& line) override
    {
        if (printLines)
            std::printf("%s\n", line.c_str());
    }
};

// The best of several runs, in microseconds: the least disturbed one.
double BestMicroseconds(void (*pass)(IValidationView&))
{
    TNullView view;
    // Far above any real run time, so the first run replaces it.
    double best = 1e30;
    // The first run may also pay for cold caches and pages not yet loaded; taking the minimum over
    // 50 runs drops that cost.
    for (int run = 0; run < 50; ++run) {
        // steady_clock does not jump when the system time is adjusted, so the difference cannot
        // turn negative.
        const auto start = std::chrono::steady_clock::now();
        pass(view);
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(stop - start).count());
    }
    return best;
}

}  // namespace

int main()
{
    platform::InitFloatingPoint();
    // The point counts are entered by hand and serve only as the divisor of the last column. A
    // change to a pass's range, step or list of checks must be carried over here, or the time per
    // point is wrong.
    struct {
        const char* name;
        void (*pass)(IValidationView&);
        int points;
    } passes[] = {
        {"Single sweep", ValidateSingleSweep, 2001},
        {"Double sweep", ValidateDoubleSweep, 2000},
        {"Extended sweep", ValidateExtendedSweep, 2000},
        {"Single round trip", ValidateSingleRoundTrip, 1001},
        {"Double round trip", ValidateDoubleRoundTrip, 1000},
        {"Extended round trip", ValidateExtendedRoundTrip, 1000},
        {"Single special points", ValidateSingleSpecialPoints, 7},
        {"Double special points", ValidateDoubleSpecialPoints, 7},
        {"Extended special points", ValidateExtendedSpecialPoints, 7},
    };
    std::printf("%-24s %12s %14s\n", "pass (platform routine)", "time [us]", "per point [ns]");
    for (const auto& p : passes) {
        const double us = BestMicroseconds(p.pass);
        // Microseconds times 1000 are nanoseconds: 200 us over 2000 points print as 100.0 ns per
        // point.
        std::printf("%-24s %12.1f %14.1f\n", p.name, us, us * 1000 / p.points);
    }

    // The verdicts of every variant, as "Validate All" would add them.
    std::printf("\n");
    // A fresh view, separate from the ones BestMicroseconds creates, so switching its printing on
    // cannot affect a timing.
    TNullView view;
    view.printLines = true;
    for (int i = 0; i < ArcCosVariantCount; ++i) {
        // The name and the slot are both set from row i before the pass runs, which keeps label
        // and selection in step. The two loops below do the same for double and extended, so the
        // lines come out grouped by precision.
        view.variantName = ArcCosVariants[i].Name;
        SelectArcCosVariant<float>(i);
        ValidateSinglePrecision(view);
    }
    for (int i = 0; i < ArcCosVariantCount; ++i) {
        view.variantName = ArcCosVariants[i].Name;
        SelectArcCosVariant<double>(i);
        ValidateDoublePrecision(view);
    }
    for (int i = 0; i < ArcCosVariantCount; ++i) {
        view.variantName = ArcCosVariants[i].Name;
        SelectArcCosVariant<long double>(i);
        ValidateExtendedPrecision(view);
    }
    return 0;
}
