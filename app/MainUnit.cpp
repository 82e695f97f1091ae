#include "MainUnit.h"

#include "CurveOverlay.h"
#include "ProgramArguments.h"
#include "RadioGroup.h"
#include "SpeedButtonIcons.h"
#include "ui_MainForm.h"

#include "platform/FloatingPoint.h"
#include "sysinfo/WindowTexts.h"
#include "variants/ArcCosSlots.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>
#include <qcustomplot.h>

#include <cmath>
#include <vector>

TMainForm* MainForm = nullptr;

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

const QEvent::Type BatchModeEvent = static_cast<QEvent::Type>(QEvent::User + WM_BATCHMODE);

// Windows' info-tip colours, which every edit of the window starts with.
const QColor clInfoBk(255, 255, 225);
const QColor clInfoText(0, 0, 0);

TMainForm::TErrorReporter& ErrorReporter()
{
    static TMainForm::TErrorReporter reporter = [](const QString& message) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("ArcCos Benchmark"), message);
    };
    return reporter;
}

QString FromBytes(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

}  // namespace

// The report panel as a list of lines. The count is kept apart because an
// empty document still holds one empty block.
class TMainForm::TReportLines : public platform::IReportLines {
public:
    explicit TReportLines(QPlainTextEdit* edit) : edit_(edit) {}

    int Count() const override { return count_; }

    std::string Line(int index) const override
    {
        if (index < 0 || index >= count_)
            return {};
        return ToBytes(edit_->document()->findBlockByNumber(index).text());
    }

    void Exchange(int i, int j) override
    {
        if (i == j || i < 0 || j < 0 || i >= count_ || j >= count_)
            return;
        const QString a = edit_->document()->findBlockByNumber(i).text();
        const QString b = edit_->document()->findBlockByNumber(j).text();
        SetBlockText(i, b);
        SetBlockText(j, a);
    }

    void Append(const std::string& line) override
    {
        QTextCursor cursor(edit_->document());
        cursor.movePosition(QTextCursor::End);
        if (count_ > 0)
            cursor.insertBlock();
        cursor.insertText(FromBytes(line));
        ++count_;
    }

    void Clear()
    {
        edit_->clear();
        count_ = 0;
    }

private:
    void SetBlockText(int index, const QString& text)
    {
        QTextCursor cursor(edit_->document()->findBlockByNumber(index));
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }

    QPlainTextEdit* edit_;
    int count_ = 0;
};

// Keeps the chart's axes around the points of the current curve. The
// ranges grow in steps (the x range doubles its span, the y range goes to
// the next 1, 2 or 5 times a power of ten, symmetric about zero), so a pass
// changes its axes a handful of times and every other repaint redraws the
// curve alone. A sweep from -1 ends on [-1, 1], a round trip on [-1, 0].
class TMainForm::TChartAxes {
public:
    void Reset() { empty_ = true; }

    // Whether the point left the ranges, which then have grown around it.
    bool Add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        if (empty_) {
            empty_ = false;
            xLow_ = x;
            xHigh_ = x + 0.25;
            yHalf_ = NiceAbove(std::abs(y));
            return true;
        }
        bool grew = false;
        while (x > xHigh_) {
            xHigh_ = xLow_ + 2 * (xHigh_ - xLow_);
            grew = true;
        }
        while (x < xLow_) {
            xLow_ = xHigh_ - 2 * (xHigh_ - xLow_);
            grew = true;
        }
        if (std::abs(y) > yHalf_) {
            yHalf_ = NiceAbove(std::abs(y));
            grew = true;
        }
        return grew;
    }

    void Apply(QCustomPlot* chart) const
    {
        if (empty_)
            return;
        chart->xAxis->setRange(xLow_, xHigh_);
        chart->yAxis->setRange(-yHalf_, yHalf_);
    }

private:
    // The smallest 1, 2 or 5 times a power of ten that is at least v; 1 for 0.
    static double NiceAbove(double v)
    {
        if (!(v > 0))
            return 1;
        const double decade = std::pow(10.0, std::floor(std::log10(v)));
        for (double m : {1.0, 2.0, 5.0, 10.0})
            if (m * decade >= v)
                return m * decade;
        return 10 * decade;
    }

    bool empty_ = true;
    double xLow_ = -1, xHigh_ = 1, yHalf_ = 1;
};

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), chartAxes_(std::make_unique<TChartAxes>())
{
    ui->setupUi(this);
    reportLines_ = std::make_unique<TReportLines>(ui->ReportRichEdit);
    SetupControls();
    ConnectHandlers();
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::SetErrorReporter(TErrorReporter reporter)
{
    ErrorReporter() = std::move(reporter);
}

platform::IReportLines& TMainForm::ReportLines()
{
    return *reportLines_;
}

void TMainForm::SetupControls()
{
    // Fonts: the window's face at the size of an 8-point dialog font, with
    // the serif face for the two group titles and the report heading.
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    // Set explicitly, so that children of the bold group boxes do not
    // inherit the bold weight.
    windowFont.setBold(false);
    setFont(windowFont);
    QFont titleFont(QStringLiteral("MS Serif"));
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    for (QWidget* titled : {static_cast<QWidget*>(ui->ValidationGroupBox), static_cast<QWidget*>(ui->BenchmarkGroupBox),
                            static_cast<QWidget*>(ui->Label1)}) {
        titled->setFont(titleFont);
    }
    // A group box passes its font on to its children; they keep the window's.
    for (QWidget* child : ui->ValidationGroupBox->findChildren<QWidget*>())
        child->setFont(windowFont);
    for (QWidget* child : ui->BenchmarkGroupBox->findChildren<QWidget*>())
        child->setFont(windowFont);
    QFont allFont(windowFont);
    allFont.setPixelSize(13);
    ui->ValidateAllButton->setFont(allFont);

    // A 15-digit number in exponent form must fit the edit's width whole.
    QFont editFont(windowFont);
    editFont.setPixelSize(10);
    for (QLineEdit* edit : {ui->MaxErrorEdit, ui->RuntimeEdit, ui->ResultEdit}) {
        edit->setFont(editFont);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, clInfoBk);
        palette.setColor(QPalette::Text, clInfoText);
        edit->setPalette(palette);
        edit->setAutoFillBackground(true);
    }
    for (QLabel* label : {ui->ErrorLabel, ui->ResultLabel, ui->Label1, ui->ChartLeftAxisLabel})
        label->adjustSize();

    ui->SaveSpeedButton->setIcon(SaveReportIcon());
    ui->PrintSpeedButton->setIcon(PrintReportIcon());
    ui->SpeedButton1->setIcon(CopyChartIcon());
    ui->AboutSpeedButton->setIcon(AboutIcon());
    for (QToolButton* button : {ui->SaveSpeedButton, ui->PrintSpeedButton, ui->SpeedButton1, ui->AboutSpeedButton}) {
        button->setIconSize(QSize(16, 16));
        button->setFocusPolicy(Qt::NoFocus);
    }
    ui->CloseBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // The chart: no title, no legend, white back wall; two red line series
    // without point symbols, of which only the first is ever filled.
    QCustomPlot* chart = ui->ErrorChart;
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
    QFont axisFont(windowFont);
    chart->xAxis->setTickLabelFont(axisFont);
    chart->yAxis->setTickLabelFont(axisFont);
    curve_ = new CurveOverlay(chart, chart->graph(0));
    chart->replot();
    curve_->Redraw();

    // The window's tab order. Every item of a radio group is in the chain;
    // only the selected one takes the tab (see RadioGroup).
    std::vector<QWidget*> order = {
        ui->BenchmarkAllButton,
        ui->RunSingleButton, ui->ResultEdit, ui->RunDoubleButton, ui->RunExtendedButton, ui->RuntimeEdit,
        ui->ValidateExtendedPrecisionButton, ui->MaxErrorEdit, ui->ValidateDoublePrecisionButton,
        ui->ValidateSinglePrecisionButton, ui->ValidateAllButton,
        ui->CloseBitBtn, ui->ReportRichEdit, ui->ErrorChart,
    };
    for (RadioGroup* group : {ui->FunctionSelectionSingleRadioGroup, ui->FunctionSelectionDoubleRadioGroup,
                              ui->FunctionSelectionExtendedRadioGroup}) {
        for (int i = 0; i < group->count(); ++i)
            order.push_back(group->button(i));
    }
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    setMinimumSize(200, 150);
    resize(905, 562);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMainForm::ConnectHandlers()
{
    auto onClick = [this](QAbstractButton* button, void (TMainForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { RunCommand(handler); });
    };
    onClick(ui->ValidateSinglePrecisionButton, &TMainForm::ValidateSinglePrecisionButtonClick);
    onClick(ui->ValidateDoublePrecisionButton, &TMainForm::ValidateDoublePrecisionButtonClick);
    onClick(ui->ValidateExtendedPrecisionButton, &TMainForm::ValidateExtendedPrecisionButtonClick);
    onClick(ui->ValidateAllButton, &TMainForm::ValidateAllButtonClick);
    onClick(ui->RunSingleButton, &TMainForm::RunSingleButtonClick);
    onClick(ui->RunDoubleButton, &TMainForm::RunDoubleButtonClick);
    onClick(ui->RunExtendedButton, &TMainForm::RunExtendedButtonClick);
    onClick(ui->BenchmarkAllButton, &TMainForm::BenchmarkAllButtonClick);
    onClick(ui->SaveSpeedButton, &TMainForm::SaveSpeedButtonClick);
    onClick(ui->PrintSpeedButton, &TMainForm::PrintSpeedButtonClick);
    onClick(ui->SpeedButton1, &TMainForm::SpeedButton1Click);
    onClick(ui->AboutSpeedButton, &TMainForm::AboutSpeedButtonClick);
    connect(ui->CloseBitBtn, &QPushButton::clicked, this, &QWidget::close);

    auto onGroupClick = [this](RadioGroup* group, void (TMainForm::*handler)()) {
        connect(group, &RadioGroup::clicked, this, [this, handler] { RunCommand(handler); });
    };
    onGroupClick(ui->FunctionSelectionSingleRadioGroup, &TMainForm::FunctionSelectionSingleRadioGroupClick);
    onGroupClick(ui->FunctionSelectionDoubleRadioGroup, &TMainForm::FunctionSelectionDoubleRadioGroupClick);
    onGroupClick(ui->FunctionSelectionExtendedRadioGroup, &TMainForm::FunctionSelectionExtendedRadioGroupClick);
}

bool TMainForm::RunCommand(void (TMainForm::*handler)())
{
    QString message;
    try {
        (this->*handler)();
        return true;
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    // An x87 error leaves the unit in the signal handler's default state;
    // the next command must find the program's control word again.
    platform::ResetFloatingPoint();
    // What the command managed to show stays visible behind the message.
    Repaint();
    ErrorReporter()(message);
    return false;
}

void TMainForm::FormCreate()
{
    SetArcCosSlotsToStartValues();

    ui->RuntimeEdit->clear();
    ui->ResultEdit->clear();
    ui->MaxErrorEdit->clear();

    reportLines_->Clear();
    // Two tab stops, at 100 and 150 points, in the screen's pixels.
    const qreal pixelsPerPoint = ui->ReportRichEdit->logicalDpiX() / 72.0;
    QTextOption option = ui->ReportRichEdit->document()->defaultTextOption();
    option.setTabs({QTextOption::Tab(100 * pixelsPerPoint, QTextOption::LeftTab),
                    QTextOption::Tab(150 * pixelsPerPoint, QTextOption::LeftTab)});
    ui->ReportRichEdit->document()->setDefaultTextOption(option);

    // The caption and the file names are made once and stay for the run.
    setWindowTitle(QString::fromLocal8Bit(MakeMainWindowCaption(windowTitle().toLocal8Bit().toStdString())));
    const TLogFileNames names = MakeLogFileNames();
    ValidationFileName = names.ValidationFileName;
    BenchmarkFileName = names.BenchmarkFileName;
    ResultsFileName = names.ResultsFileName;

    LogLines = std::make_unique<platform::TTextLines>();

    if (ProgramArguments().size() > 1)
        QCoreApplication::postEvent(this, new QEvent(BatchModeEvent));
}

void TMainForm::FormDestroy()
{
    LogLines.reset();
}

void TMainForm::customEvent(QEvent* event)
{
    if (event->type() == BatchModeEvent)
        WMBatchMode();
    else
        QMainWindow::customEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The tool bar panel is aligned to the top: it spans the client width.
    ui->Panel1->setGeometry(0, 0, ui->centralwidget->width(), 41);
}

RadioGroup* TMainForm::GroupOf(TPrecision precision) const
{
    switch (precision) {
    case TPrecision::Single:
        return ui->FunctionSelectionSingleRadioGroup;
    case TPrecision::Double:
        return ui->FunctionSelectionDoubleRadioGroup;
    case TPrecision::Extended:
        break;
    }
    return ui->FunctionSelectionExtendedRadioGroup;
}

void TMainForm::FunctionSelectionSingleRadioGroupClick()
{
    SelectArcCosVariant<float>(ui->FunctionSelectionSingleRadioGroup->itemIndex());
}

void TMainForm::FunctionSelectionDoubleRadioGroupClick()
{
    SelectArcCosVariant<double>(ui->FunctionSelectionDoubleRadioGroup->itemIndex());
}

void TMainForm::FunctionSelectionExtendedRadioGroupClick()
{
    SelectArcCosVariant<long double>(ui->FunctionSelectionExtendedRadioGroup->itemIndex());
}

// ---- The view operations -------------------------------------------------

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

// ---- Commands ------------------------------------------------------------

void TMainForm::NoOfClocksPerRunEditClick()
{
    ui->RuntimeEdit->selectAll();
    ui->RuntimeEdit->copy();
}
