// The window's side of the view interfaces: what the validation passes and
// the benchmark runs change, and the repaint that shows it.
#include "ChartAxes.h"
#include "CurveOverlay.h"
#include "Latin1Text.h"
#include "MainUnit.h"
#include "RadioGroup.h"
#include "ReportLines.h"
#include "ui_MainForm.h"

#include <QPlainTextEdit>
#include <qcustomplot.h>

namespace {

enum TDirty : unsigned {
    dMaxErrorEdit = 1u << 0,
    dAxisLabel = 1u << 1,
    dChart = 1u << 2,
    dRuntimeEdit = 1u << 3,
    dResultEdit = 1u << 4,
    dReport = 1u << 5,
    dChartAxes = 1u << 6,
};

}  // namespace

void TMainForm::SetEditColor(QLineEdit* edit, platform::TColor color)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor::fromRgb(color));
    edit->setPalette(palette);
}

void TMainForm::SetEditText(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // Show a text too long for the edit from its start, as it is read.
    edit->setCursorPosition(0);
}

void TMainForm::SetMaxErrorColor(platform::TColor color)
{
    SetEditColor(ui->MaxErrorEdit, color);
    dirty_ |= dMaxErrorEdit;
}

void TMainForm::SetMaxErrorText(const std::string& text)
{
    // A pass sets the text after every point; it changes only with a new
    // maximum, and only then is there anything to paint.
    const QString newText = FromBytes(text);
    if (newText == ui->MaxErrorEdit->text())
        return;
    SetEditText(ui->MaxErrorEdit, newText);
    dirty_ |= dMaxErrorEdit;
}

void TMainForm::SetChartLeftAxisLabel(const std::string& caption)
{
    ui->ChartLeftAxisLabel->setText(FromBytes(caption));
    ui->ChartLeftAxisLabel->adjustSize();
    dirty_ |= dAxisLabel;
}

void TMainForm::ClearSeries1()
{
    ui->ErrorChart->graph(0)->data()->clear();
    chartAxes_->Reset();
    dirty_ |= dChart | dChartAxes;
}

void TMainForm::AddSeries1Point(double x, double y)
{
    ui->ErrorChart->graph(0)->addData(x, y);
    if (chartAxes_->Add(x, y))
        dirty_ |= dChartAxes;
    dirty_ |= dChart;
}

void TMainForm::SetRuntimeText(const std::string& text)
{
    SetEditText(ui->RuntimeEdit, FromBytes(text));
    dirty_ |= dRuntimeEdit;
}

void TMainForm::SetRuntimeColor(platform::TColor color)
{
    SetEditColor(ui->RuntimeEdit, color);
    dirty_ |= dRuntimeEdit;
}

void TMainForm::SetResultText(const std::string& text)
{
    SetEditText(ui->ResultEdit, FromBytes(text));
    dirty_ |= dResultEdit;
}

void TMainForm::Repaint()
{
    const unsigned dirty = dirty_;
    dirty_ = 0;
    if (dirty & dChartAxes) {
        chartAxes_->Apply(ui->ErrorChart);
        ui->ErrorChart->replot(QCustomPlot::rpImmediateRefresh);
        curve_->Redraw();
    } else if (dirty & dChart) {
        // One point more on unchanged axes: one segment more.
        curve_->AppendLastPoint();
    }
    if (dirty & dMaxErrorEdit)
        ui->MaxErrorEdit->repaint();
    if (dirty & dAxisLabel)
        ui->ChartLeftAxisLabel->repaint();
    if (dirty & dRuntimeEdit)
        ui->RuntimeEdit->repaint();
    if (dirty & dResultEdit)
        ui->ResultEdit->repaint();
    if (dirty & dReport)
        ui->ReportRichEdit->viewport()->repaint();
}

std::string TMainForm::SelectedVariantName(TPrecision precision)
{
    return ToBytes(GroupOf(precision)->selectedItemText());
}

void TMainForm::AppendReportLine(const std::string& line)
{
    reportLines_->Append(line);
    dirty_ |= dReport;
}
