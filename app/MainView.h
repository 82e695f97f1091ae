#pragma once
// The main window's face to the measurements: it implements the view
// interfaces of the validation passes and the benchmark runs, and owns what
// their events change on the screen (the edits, the chart, the report) and
// the repaints that show it.
#include "benchmark/BenchmarkView.h"
#include "report/ReportPanel.h"
#include "validation/ValidationView.h"

#include "Colors.h"
#include "FramePacer.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TMainForm;
}
class CurveOverlay;
class QFont;
class QLineEdit;
class TChartAxes;
class TReportLines;

class TMainView : public QObject, public IValidationView, public IBenchmarkView {
public:
    // Sets up the form's error chart, its tick labels in `tickFont`.
    TMainView(Ui::TMainForm& ui, const QFont& tickFont);
    ~TMainView() override;

    void PassStarted(TPrecision precision, const std::string& axisCaption) override;
    void PointComputed(double x, double y) override;
    void MaxErrorChanged(long double maxError) override;
    void PassFinished(bool passed, const std::string& reportLine) override;
    void RunStarted() override;
    void RunFinished(const std::string& resultText, const std::string& runtimeText,
                     const std::string& reportLine) override;

    // The report panel's lines.
    IReportLines& ReportLines();
    // A line at the report's end, as a verdict or a run appends it.
    void AppendReportLine(const std::string& line);
    // The edits and the report empty, as at the start.
    void Clear();

    // Carries out the repaint a point left waiting for the frame, if any.
    void ShowPending();
    // Paints everything changed since the last repaint, at once.
    void RepaintNow();
    // The clock the repaints of points are paced by (tests set their own).
    void SetFrameClock(TFramePacer::TClock clock);

private:
    void SetupChart(const QFont& tickFont);
    static void SetEditColor(QLineEdit* edit, TColor color);
    static void SetEditText(QLineEdit* edit, const QString& text);
    // What the events are made of: each marks what it changed, for the
    // next repaint.
    void SetMaxErrorColor(TColor color);
    void SetMaxError(long double maxError);
    void ClearMaxError();
    void SetChartLeftAxisLabel(const std::string& caption);
    void ClearSeries1();
    void AddSeries1Point(double x, double y);
    void SetRuntimeText(const std::string& text);
    void SetRuntimeColor(TColor color);
    void SetResultText(const std::string& text);
    // Paints what changed, without handling input. A repaint of a point
    // alone may wait for the screen's next frame, shown before anything
    // else changes.
    void Repaint();

    Ui::TMainForm& ui_;
    std::unique_ptr<TReportLines> reportLines_;
    std::unique_ptr<TChartAxes> chartAxes_;
    CurveOverlay* curve_ = nullptr;
    // What the next repaint must paint, and whether one is waiting.
    unsigned dirty_ = 0;
    bool pending_ = false;
    TFramePacer framePacer_;
    // The maximum the edit's text was made from.
    std::optional<long double> shownMaxError_;
};
