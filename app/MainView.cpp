// The window's side of the view interfaces: what each event of the
// validation passes and the benchmark runs shows, and the repaint that
// shows it. A charted pass runs on a blue edit and ends on green when it
// passes, red when not; a benchmark run shows "Running" on blue, then its
// run time on lime.
//
// A pass asks for a repaint after every point. Such a repaint, of a point
// and the running maximum alone, is carried out only once a frame interval
// has passed since the last one; until then it is pending. A pending
// repaint is carried out before anything else changes on the screen (the
// axes, the edit's colour, the axis caption, a line of the report, the
// benchmark's edits), so a pass's last point is always shown, and the
// curve reaches its old axes before they change.
#include "MainView.h"
#include "ChartAxes.h"
#include "CurveOverlay.h"
#include "ProgramText.h"
#include "ReportLines.h"
#include "ui_MainForm.h"

#include "platform/NumberFormat.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <qcustomplot.h>

#include <cstring>

namespace {

enum TDirty : unsigned {
    dMaxErrorText = 1u << 0,
    dAxisLabel = 1u << 1,
    dChart = 1u << 2,
    dRuntimeEdit = 1u << 3,
    dResultEdit = 1u << 4,
    dReport = 1u << 5,
    dChartAxes = 1u << 6,
    dMaxErrorColor = 1u << 7,
    dSeriesCleared = 1u << 8,
};

// What a point changes: a repaint of these alone may wait for the frame.
constexpr unsigned dPoint = dChart | dChartAxes | dMaxErrorText;

}  // namespace

TMainView::TMainView(Ui::TMainForm& ui, const QFont& tickFont)
    : ui_(ui),
      reportLines_(std::make_unique<TReportLines>(ui.ReportRichEdit)),
      chartAxes_(std::make_unique<TChartAxes>())
{
    SetupChart(tickFont);
}

TMainView::~TMainView() = default;

void TMainView::SetupChart(const QFont& tickFont)
{
    // No title, no legend, white back wall; two red line series without
    // point symbols, of which only the first is ever filled.
    QCustomPlot* chart = ui_.ErrorChart;
    chart->setBackground(Qt::white);
    chart->axisRect()->setBackground(Qt::white);
    chart->legend->setVisible(false);
    chart->setFocusPolicy(Qt::TabFocus);
    chart->setNotAntialiasedElements(QCP::aeAll);
    for (int i = 0; i < 2; ++i) {
        QCPGraph* series = chart->addGraph();
        series->setName(QStringLiteral("Series%1").arg(i + 1));
        series->setPen(QPen(QColor(255, 0, 0)));
        series->setLineStyle(QCPGraph::lsLine);
        series->setScatterStyle(QCPScatterStyle::ssNone);
    }
    chart->xAxis->setTickLabelFont(tickFont);
    chart->yAxis->setTickLabelFont(tickFont);
    curve_ = new CurveOverlay(chart, chart->graph(0));
    chart->replot();
    curve_->Redraw();
}

IReportLines& TMainView::ReportLines() { return *reportLines_; }

void TMainView::Clear()
{
    ui_.RuntimeEdit->clear();
    ui_.ResultEdit->clear();
    ClearMaxError();
    reportLines_->Clear();
}

void TMainView::SetEditColor(QLineEdit* edit, TColor color)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor::fromRgb(color));
    edit->setPalette(palette);
}

void TMainView::SetEditText(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // Show a text too long for the edit from its start, as it is read.
    edit->setCursorPosition(0);
}

void TMainView::SetMaxErrorColor(TColor color)
{
    ShowPending();
    SetEditColor(ui_.MaxErrorEdit, color);
    dirty_ |= dMaxErrorColor;
}

void TMainView::SetMaxError(long double maxError)
{
    // A pass reports the maximum after every point, and it changes at a few
    // hundred of a pass's thousands of points: only then is there a text to
    // make and something to paint. Compared by its bits, so that a NaN
    // maximum, equal to nothing, is still formatted once.
    if (shownMaxError_ && std::memcmp(&*shownMaxError_, &maxError, 10) == 0)
        return;
    shownMaxError_ = maxError;
    const QString newText = FromBytes(platform::FormatGeneral15(maxError));
    if (newText == ui_.MaxErrorEdit->text())
        return;
    SetEditText(ui_.MaxErrorEdit, newText);
    dirty_ |= dMaxErrorText;
}

void TMainView::ClearMaxError()
{
    ui_.MaxErrorEdit->clear();
    shownMaxError_.reset();
}

void TMainView::SetChartLeftAxisLabel(const std::string& caption)
{
    ShowPending();
    ui_.ChartLeftAxisLabel->setText(FromBytes(caption));
    ui_.ChartLeftAxisLabel->adjustSize();
    dirty_ |= dAxisLabel;
}

void TMainView::ClearSeries1()
{
    ShowPending();
    ui_.ErrorChart->graph(0)->data()->clear();
    // The axes stay as they are until the first point: the chart under the
    // curve is unchanged, and only the curve is cleared.
    chartAxes_->Reset();
    dirty_ |= dChart | dSeriesCleared;
}

void TMainView::AddSeries1Point(double x, double y)
{
    if (chartAxes_->Add(x, y)) {
        // The points so far reach the axes they were drawn on before these
        // grow; where the axes have grown unseen already, the new ones
        // simply replace them.
        if (!(dirty_ & dChartAxes))
            ShowPending();
        dirty_ |= dChartAxes;
    }
    ui_.ErrorChart->graph(0)->addData(x, y);
    dirty_ |= dChart;
}

void TMainView::SetRuntimeText(const std::string& text)
{
    ShowPending();
    SetEditText(ui_.RuntimeEdit, FromBytes(text));
    dirty_ |= dRuntimeEdit;
}

void TMainView::SetRuntimeColor(TColor color)
{
    ShowPending();
    SetEditColor(ui_.RuntimeEdit, color);
    dirty_ |= dRuntimeEdit;
}

void TMainView::SetResultText(const std::string& text)
{
    ShowPending();
    SetEditText(ui_.ResultEdit, FromBytes(text));
    dirty_ |= dResultEdit;
}

void TMainView::Repaint()
{
    if (dirty_ != 0 && (dirty_ & ~dPoint) == 0 && !framePacer_.Due()) {
        if (!pending_) {
            pending_ = true;
            // Whatever comes next, the event loop shows it in the end.
            QTimer::singleShot(0, this, &TMainView::ShowPending);
        }
        return;
    }
    RepaintNow();
}

void TMainView::ShowPending()
{
    if (pending_)
        RepaintNow();
}

void TMainView::SetFrameClock(TFramePacer::TClock clock) { framePacer_.SetClock(std::move(clock)); }

void TMainView::RepaintNow()
{
    const unsigned dirty = dirty_;
    dirty_ = 0;
    pending_ = false;
    framePacer_.Painted();
    // Every changed control is marked, then the window paints them in one
    // pass and hands the server one picture: on X each separate repaint is
    // a round trip of its own.
    if (dirty & dChartAxes) {
        // The plot area is known after the chart's layout.
        chartAxes_->Apply(ui_.ErrorChart);
        ui_.ErrorChart->replot(QCustomPlot::rpQueuedRefresh);
        curve_->RedrawImage();
    } else if (dirty & dSeriesCleared) {
        curve_->Redraw();
    } else if (dirty & dChart) {
        // Points more on unchanged axes: segments more.
        curve_->AppendNewPoints();
    }
    if (dirty & (dMaxErrorText | dMaxErrorColor))
        ui_.MaxErrorEdit->update();
    if (dirty & dAxisLabel)
        ui_.ChartLeftAxisLabel->update();
    if (dirty & dRuntimeEdit)
        ui_.RuntimeEdit->update();
    if (dirty & dResultEdit)
        ui_.ResultEdit->update();
    if (dirty & dReport)
        ui_.ReportRichEdit->viewport()->update();
    QCoreApplication::sendPostedEvents(ui_.ErrorChart->window(), QEvent::UpdateRequest);
}

void TMainView::PassStarted(TPrecision, const std::string& axisCaption)
{
    // One curve for every precision: the caption says its scale.
    SetMaxErrorColor(clBlue);
    SetChartLeftAxisLabel(axisCaption);
    ClearSeries1();
    Repaint();
}

void TMainView::PointComputed(double x, double y)
{
    // The point with a repaint asked for, so the curve grows on the screen
    // at the screen's rate.
    AddSeries1Point(x, y);
    Repaint();
}

void TMainView::MaxErrorChanged(long double maxError) { SetMaxError(maxError); }

void TMainView::PassFinished(bool passed, const std::string& reportLine)
{
    // The colour first, then the line; the next pass or the command's end
    // paints them.
    SetMaxErrorColor(passed ? clGreen : clRed);
    AppendReportLine(reportLine);
}

void TMainView::RunStarted()
{
    // What waits is shown first, then "Running" on its own repaint, so the
    // edit says it during the loop.
    Repaint();
    SetRuntimeText("Running");
    SetRuntimeColor(clBlue);
    Repaint();
}

void TMainView::RunFinished(const std::string& resultText, const std::string& runtimeText,
                            const std::string& reportLine)
{
    SetResultText(resultText);
    SetRuntimeText(runtimeText);
    SetRuntimeColor(clLime);
    AppendReportLine(reportLine);
    Repaint();
}

void TMainView::AppendReportLine(const std::string& line)
{
    ShowPending();
    reportLines_->Append(line);
    dirty_ |= dReport;
}
