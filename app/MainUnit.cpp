#include "MainUnit.h"

#include "AboutUnit.h"
#include "AccuracyDialog.h"
#include "BackgroundMeasurements.h"
#include "ChartAxes.h"
#include "DialogPlace.h"
#include "InputHold.h"
#include "ProgramArguments.h"
#include "ProgramText.h"
#include "RadioGroup.h"
#include "ReportLines.h"
#include "RoutinesDialog.h"
#include "StatisticsDialog.h"
#include "ui_MainForm.h"

#include "platform/FloatingPoint.h"
#include "sysinfo/WindowTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextOption>

#include <utility>

namespace {

const QEvent::Type BatchModeEvent = static_cast<QEvent::Type>(QEvent::User + WM_BATCHMODE);

TMainForm::TErrorReporter& ErrorReporter()
{
    static TMainForm::TErrorReporter reporter = [](const QString& message) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("ArcCos Benchmark"), message);
    };
    return reporter;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent, TRoutineRegistry& routines)
    : QMainWindow(parent),
      routines_(routines),
      ui(std::make_unique<Ui::TMainForm>()),
      chartAxes_(std::make_unique<TChartAxes>())
{
    ui->setupUi(this);
    formColumn_ = {
        {ui->FunctionSelectionSingleRadioGroup->geometry(), ui->FunctionSelectionDoubleRadioGroup->geometry(),
         ui->FunctionSelectionExtendedRadioGroup->geometry()},
        ui->CloseBitBtn->geometry()};
    formHeight_ = height();
    reportLines_ = std::make_unique<TReportLines>(ui->ReportRichEdit);
    SetupControls();
    ConnectHandlers();
    aboutForm_ = new TAboutForm(this);
    connect(&BackgroundMeasurements(), &TBackgroundMeasurements::Changed, this, &TMainForm::ShowBackgroundMeasurements);
    ShowBackgroundMeasurements();
    FormCreate();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::SetErrorReporter(TErrorReporter reporter) { ErrorReporter() = std::move(reporter); }

IReportLines& TMainForm::ReportLines() { return *reportLines_; }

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
    onClick(routinesButton_, &TMainForm::RoutinesSpeedButtonClick);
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
        message = FromBytes(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    // An x87 error leaves the unit in the signal handler's default state;
    // the next command must find the program's control word again.
    platform::ResetFloatingPoint();
    // What the command managed to show stays visible behind the message.
    RepaintNow();
    ErrorReporter()(message);
    return false;
}

void TMainForm::FormCreate()
{
    ui->RuntimeEdit->clear();
    ui->ResultEdit->clear();
    ClearMaxError();

    reportLines_->Clear();
    // Two tab stops, at 100 and 150 points, in the screen's pixels.
    const qreal pixelsPerPoint = ui->ReportRichEdit->logicalDpiX() / 72.0;
    QTextOption option = ui->ReportRichEdit->document()->defaultTextOption();
    option.setTabs({QTextOption::Tab(100 * pixelsPerPoint, QTextOption::LeftTab),
                    QTextOption::Tab(150 * pixelsPerPoint, QTextOption::LeftTab)});
    ui->ReportRichEdit->document()->setDefaultTextOption(option);

    // The caption and the file names are made once and stay for the run.
    setWindowTitle(FromBytes(MakeMainWindowCaption(ToBytes(windowTitle()))));
    const TLogFileNames names = MakeLogFileNames();
    ValidationFileName = names.ValidationFileName;
    BenchmarkFileName = names.BenchmarkFileName;
    ResultsFileName = names.ResultsFileName;

    LogLines = std::make_unique<platform::TTextLines>();

    if (ProgramArguments().size() > 1)
        QCoreApplication::postEvent(this, new QEvent(BatchModeEvent));
}

void TMainForm::FormDestroy() { LogLines.reset(); }

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (longCommands_ > 0) {
        // The run under way finishes as it would; no other starts.
        closeAsked_ = true;
        event->ignore();
        return;
    }
    if (!batchRun_) {
        const QString loss = WorkLostByClose();
        if (!loss.isEmpty() && !AskBeforeLoss(this, loss + QStringLiteral(" Close the program anyway?"))) {
            event->ignore();
            return;
        }
    }
    // The dialogs hidden first keep their places for the next run; a
    // measurement of theirs ends with them.
    for (QDialog* dialog : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (dialog->isVisible())
            dialog->hide();
    QMainWindow::closeEvent(event);
}

QString TMainForm::WorkLostByClose() const
{
    QStringList lost;
    if (const auto* accuracy = findChild<TAccuracyDialog*>(QString(), Qt::FindDirectChildrenOnly);
        accuracy != nullptr && accuracy->IsRunning())
        lost << QStringLiteral("The accuracy check is running.");
    if (const auto* statistics = findChild<TStatisticsDialog*>(QString(), Qt::FindDirectChildrenOnly);
        statistics != nullptr && statistics->IsRunning())
        lost << QStringLiteral("The benchmark of the Statistics dialog is running.");
    if (routinesDialog_ != nullptr && routinesDialog_->HasUnsavedText())
        lost << QStringLiteral("The sequence in the Routines dialog is neither added nor saved.");
    return lost.join(QLatin1Char(' '));
}

void TMainForm::customEvent(QEvent* event)
{
    if (event->type() == BatchModeEvent) {
        if (longCommands_ > 0)
            batchModeAsked_ = true;
        else
            WMBatchMode();
    } else {
        QMainWindow::customEvent(event);
    }
}

bool TMainForm::StopBetweenRuns()
{
    if (batchRun_)
        return false;
    // The paints, the close box, what a dialog's thread handed over; not a
    // click or a key, which wait for the command's end as they always did.
    // (Qt's own exclusion of input would hold back the close box on X too.)
    if (!inputHold_)
        inputHold_ = std::make_unique<TInputHold>(ui->CloseBitBtn);
    QCoreApplication::processEvents();
    return closeAsked_;
}

void TMainForm::EndLongCommand()
{
    if (--longCommands_ > 0)
        return;
    // What waited is taken up once control is back in an event loop (not
    // under the command, which may still be unwinding from an error), before
    // the input held meanwhile; each looks again whether a command runs.
    if (std::exchange(routinesChanged_, false))
        QMetaObject::invokeMethod(this, &TMainForm::TakeRoutinesChange, Qt::QueuedConnection);
    if (std::exchange(batchModeAsked_, false))
        QCoreApplication::postEvent(this, new QEvent(BatchModeEvent));
    const bool closing = std::exchange(closeAsked_, false);
    if (closing)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    // Input meant for a window that is closing is not acted on.
    if (inputHold_) {
        inputHold_->Release(!closing);
        inputHold_.reset();
    }
}

void TMainForm::TakeRoutinesChange()
{
    if (longCommands_ > 0)
        routinesChanged_ = true;
    else
        RunCommand(&TMainForm::ShowRoutines);
}

// Validate All is among them for its log header: the first one measures
// the processor's clock (its value stays in every header of the program
// run), and each one reads the processors' identifiers on threads pinned to
// them within a time limit.
void TMainForm::ShowBackgroundMeasurements()
{
    const TBackgroundMeasurements& measurements = BackgroundMeasurements();
    if (measurements.Running()) {
        if (timedTips_.empty()) {
            for (QPushButton* button : {ui->RunSingleButton, ui->RunDoubleButton, ui->RunExtendedButton,
                                        ui->BenchmarkAllButton, ui->ValidateAllButton})
                timedTips_.emplace_back(button, button->toolTip());
        }
        const QString reason = measurements.Reason();
        for (const auto& [button, tip] : timedTips_) {
            button->setEnabled(false);
            button->setToolTip(reason);
        }
    } else {
        for (const auto& [button, tip] : timedTips_) {
            button->setToolTip(tip);
            button->setEnabled(true);
        }
        timedTips_.clear();
    }
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The tool bar panel is aligned to the top: it spans the client width.
    ui->Panel1->setGeometry(0, 0, ui->centralwidget->width(), 41);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // In a scrolling client area the client's width is the scroll area's
    // to set.
    if (watched == ui->centralwidget && event->type() == QEvent::Resize)
        ui->Panel1->setGeometry(0, 0, ui->centralwidget->width(), 41);
    return QMainWindow::eventFilter(watched, event);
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

// A command reads the selected item's routine when it runs (SelectedRoutine),
// so a change of the selection has nothing to re-point.
void TMainForm::FunctionSelectionSingleRadioGroupClick() {}

void TMainForm::FunctionSelectionDoubleRadioGroupClick() {}

void TMainForm::FunctionSelectionExtendedRadioGroupClick() {}

const TRoutine& TMainForm::SelectedRoutine(TPrecision precision) const
{
    const std::vector<TRoutine>& routines = groupRoutines_[static_cast<int>(precision)];
    const int index = GroupOf(precision)->itemIndex();
    return routines.at(index >= 0 && index < static_cast<int>(routines.size()) ? index : 0);
}

void TMainForm::RoutinesSpeedButtonClick()
{
    if (routinesDialog_ == nullptr) {
        routinesDialog_ = new TRoutinesDialog(routines_, this);
        connect(routinesDialog_, &TRoutinesDialog::RoutinesChanged, this, &TMainForm::TakeRoutinesChange);
    }
    routinesDialog_->show();
    routinesDialog_->raise();
    routinesDialog_->activateWindow();
}

void TMainForm::NoOfClocksPerRunEditClick()
{
    ui->RuntimeEdit->selectAll();
    ui->RuntimeEdit->copy();
}
