/*
 * Builds the main window and routes its events: button clicks, the deferred batch start, a changed
 * routine list and the request to close. A click goes through RunCommand to a handler, which
 * mostly hands over to TMainCommands, and RunGuarded catches what the handler throws and reports
 * it. The state shared by these paths is whether a long command is running, held by TCommandSpan:
 * while it is, a close, a batch start or a routine change is only noted there and comes back
 * through the event loop afterwards. Construction order matters, because the commands are built on
 * the view, the groups and the span, and the batch runner on the commands.
 */
#include "MainUnit.h"

#include "AboutUnit.h"
#include "AccuracyDialog.h"
#include "BackgroundMeasurements.h"
#include "BatchRunner.h"
#include "CommandSpan.h"
#include "DialogPlace.h"
#include "MainCommands.h"
#include "MainView.h"
#include "ProgramArguments.h"
#include "ProgramText.h"
#include "RoutineGroups.h"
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

// QEvent::User is 1000 and WM_BATCHMODE is 0x0401 (1025), so the type is 2025, inside Qt's range
// for application events (up to 65535). Both places that post it and customEvent must use this one
// constant.
const QEvent::Type BatchModeEvent = static_cast<QEvent::Type>(QEvent::User + WM_BATCHMODE);

// One reporter for the whole process, not one per window. Being a local static it is built on
// first use, so SetErrorReporter can replace it before a window exists.
TMainForm::TErrorReporter& ErrorReporter()
{
    static TMainForm::TErrorReporter reporter = [](const QString& message) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("ArcCos Benchmark"), message);
    };
    return reporter;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent, TRoutineRegistry& routines)
    : QMainWindow(parent), routines_(routines), ui(std::make_unique<Ui::TMainForm>())
{
    ui->setupUi(this);
    // Read straight after setupUi, while the controls still have the geometry the form file gives
    // them; the setup steps that follow may move them, and then the designed places could no
    // longer be read back.
    formColumn_ = {
        {ui->FunctionSelectionSingleRadioGroup->geometry(), ui->FunctionSelectionDoubleRadioGroup->geometry(),
         ui->FunctionSelectionExtendedRadioGroup->geometry()},
        ui->CloseBitBtn->geometry()};
    formHeight_ = height();
    groups_ = std::make_unique<TRoutineGroups>(*ui);
    // What waited for a long command's end is taken up by the event loop.
    span_ = std::make_unique<TCommandSpan>(
        ui->CloseBitBtn,
        TCommandSpan::TWaiting{
            [this] { QMetaObject::invokeMethod(this, &TMainForm::TakeRoutinesChange, Qt::QueuedConnection); },
            [this] { QCoreApplication::postEvent(this, new QEvent(BatchModeEvent)); },
            [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }});
    // Must come before the next line, which dereferences view_, and before ConnectHandlers, which
    // needs routinesButton_: neither is set earlier in the constructor.
    SetupControls();
    commands_ = std::make_unique<TMainCommands>(*this, *ui, *view_, *groups_, *span_);
    // The batch runner gets the same guard as the buttons, so a failing batch command is reported
    // the same way and the runner learns of it from the false it gets back.
    batch_ = std::make_unique<TBatchRunner>(
        *this, *commands_, [this](const std::function<void()>& command) { return RunGuarded(command); });
    ConnectHandlers();
    aboutForm_ = new TAboutForm(this);
    connect(&BackgroundMeasurements(), &TBackgroundMeasurements::Changed, this, &TMainForm::ShowBackgroundMeasurements);
    // The signal tells only of later changes; this direct call picks up a measurement that was
    // already running when the window was made.
    ShowBackgroundMeasurements();
    // Last, since it clears the view, opens the logs through commands_ and may post the event that
    // ends in batch_.
    FormCreate();
}

// The logs are closed in the destructor's body, while commands_ still exists; the members are
// destroyed only after it.
TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::SetErrorReporter(TErrorReporter reporter) { ErrorReporter() = std::move(reporter); }

TMainForm::operator IValidationView&() { return *view_; }

TMainForm::operator IBenchmarkView&() { return *view_; }

IReportLines& TMainForm::ReportLines() { return view_->ReportLines(); }

void TMainForm::AppendReportLine(const std::string& line) { view_->AppendReportLine(line); }

void TMainForm::ShowPending() { view_->ShowPending(); }

void TMainForm::SetFrameClock(TFramePacer::TClock clock) { view_->SetFrameClock(std::move(clock)); }

const std::string& TMainForm::validationFileName() const { return commands_->ValidationFileName(); }

const std::string& TMainForm::benchmarkFileName() const { return commands_->BenchmarkFileName(); }

const std::string& TMainForm::resultsFileName() const { return commands_->ResultsFileName(); }

std::string TMainForm::SelectedVariantName(TPrecision precision) const
{
    return groups_->SelectedVariantName(precision);
}

const TRoutine& TMainForm::SelectedRoutine(TPrecision precision) const { return groups_->SelectedRoutine(precision); }

void TMainForm::ConnectHandlers()
{
    // A handler is never connected directly: Qt does not support an exception leaving a slot, and
    // RunCommand stops it first.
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
    // Close bypasses RunCommand and goes to closeEvent, which decides whether the window may
    // close.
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
    return RunGuarded([this, handler] { (this->*handler)(); });
}

bool TMainForm::RunGuarded(const std::function<void()>& command)
{
    // Kept outside the try, so that the exception is finished with before the reporter runs, which
    // by default opens a message box with an event loop of its own.
    QString message;
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        message = FromBytes(e.what());
    } catch (...) {
        // Whatever is thrown that does not derive from std::exception carries no text that could
        // be read here.
        message = QStringLiteral("Unknown error");
    }
    // An x87 error leaves the unit in the signal handler's default state;
    // the next command must find the program's control word again.
    platform::ResetFloatingPoint();
    // What the command managed to show stays visible behind the message.
    view_->RepaintNow();
    // After the reset and the repaint, because a reporter may end the program instead of
    // returning.
    ErrorReporter()(message);
    return false;
}

void TMainForm::FormCreate()
{
    view_->Clear();
    // Two tab stops, at 100 and 150 points, in the screen's pixels.
    const qreal pixelsPerPoint = ui->ReportRichEdit->logicalDpiX() / 72.0;
    // The option is copied, changed and set back, so the document's other text settings, such as
    // its wrapping, stay as they were.
    QTextOption option = ui->ReportRichEdit->document()->defaultTextOption();
    // At 96 dots per inch a point is 96 / 72 = 1.33 pixels, which puts the stops at about 133 and
    // 200 pixels.
    option.setTabs({QTextOption::Tab(100 * pixelsPerPoint, QTextOption::LeftTab),
                    QTextOption::Tab(150 * pixelsPerPoint, QTextOption::LeftTab)});
    ui->ReportRichEdit->document()->setDefaultTextOption(option);

    // The caption and the file names are made once and stay for the run.
    setWindowTitle(FromBytes(MakeMainWindowCaption(ToBytes(windowTitle()))));
    commands_->OpenLogs(MakeLogFileNames());

    // Posted, not called: the constructor is still running here, and the batch run starts only
    // once the event loop delivers the event. A list of one entry starts none.
    if (ProgramArguments().size() > 1)
        QCoreApplication::postEvent(this, new QEvent(BatchModeEvent));
}

void TMainForm::FormDestroy() { commands_->CloseLogs(); }

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The span keeps the request and queues close() when the command ends, so this method runs a
    // second time, then with Running() false.
    if (span_->Running()) {
        // The run under way finishes as it would; no other starts.
        span_->AskClose();
        event->ignore();
        return;
    }
    // A batch run closes without a question, even where work would be lost.
    if (!commands_->BatchRun()) {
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

// Gathers one sentence for each loss and joins them with spaces; closeEvent asks nothing when the
// result is empty and otherwise puts its question after the last sentence.
QString TMainForm::WorkLostByClose() const
{
    QStringList lost;
    // The dialog is looked up among the window's direct children, so one that was never opened
    // gives null and counts as nothing lost.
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
        // When the span is released it posts this same event again, so a delayed batch start
        // passes this check once more.
        if (span_->Running())
            span_->AskBatchMode();
        else
            WMBatchMode();
    } else {
        QMainWindow::customEvent(event);
    }
}

void TMainForm::TakeRoutinesChange()
{
    // ShowRoutines relists the groups from which a running command may have taken its routine, so
    // it waits for the command's end. The span then queues this method again, and the check is
    // repeated.
    if (span_->Running())
        span_->AskRoutinesChange();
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
        // Saved only on the first call of a measurement. Changed may arrive again while it runs,
        // and by then the buttons show the reason, which would be saved as their own tip.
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
        // Without saved tips the loop does nothing, so a call when no measurement has run leaves
        // the buttons untouched.
        for (const auto& [button, tip] : timedTips_) {
            button->setToolTip(tip);
            button->setEnabled(true);
        }
        // Emptied so that the next measurement saves the tips afresh.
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
    // The resize is only observed: the base class's answer lets the event go on to the widget.
    return QMainWindow::eventFilter(watched, event);
}

// The slots, as the form file names them: each hands over to the class that
// does the work.
void TMainForm::ValidateSinglePrecisionButtonClick() { commands_->ValidateSinglePrecision(); }

void TMainForm::ValidateDoublePrecisionButtonClick() { commands_->ValidateDoublePrecision(); }

void TMainForm::ValidateExtendedPrecisionButtonClick() { commands_->ValidateExtendedPrecision(); }

void TMainForm::ValidateAllButtonClick() { commands_->ValidateAll(); }

void TMainForm::RunSingleButtonClick() { commands_->RunSingle(); }

void TMainForm::RunDoubleButtonClick() { commands_->RunDouble(); }

void TMainForm::RunExtendedButtonClick() { commands_->RunExtended(); }

void TMainForm::BenchmarkAllButtonClick() { commands_->BenchmarkAll(); }

void TMainForm::NoOfClocksPerRunEditClick() { commands_->CopyRuntime(); }

// A command reads the selected item's routine when it runs (SelectedRoutine),
// so a change of the selection has nothing to re-point.
void TMainForm::FunctionSelectionSingleRadioGroupClick() {}

void TMainForm::FunctionSelectionDoubleRadioGroupClick() {}

void TMainForm::FunctionSelectionExtendedRadioGroupClick() {}

void TMainForm::SaveSpeedButtonClick() { commands_->SaveReport(); }

void TMainForm::PrintSpeedButtonClick() { commands_->PrintReport(); }

void TMainForm::SpeedButton1Click() { commands_->CopyChart(); }

// exec() returns only when the dialog is closed, so the click's RunCommand lasts as long as the
// dialog is open.
void TMainForm::AboutSpeedButtonClick() { aboutForm_->exec(); }

void TMainForm::RoutinesSpeedButtonClick()
{
    // Made at the first click and kept after that, so the signal is connected once and unsaved
    // text outlives hiding the dialog. The window is its parent and deletes it.
    if (routinesDialog_ == nullptr) {
        routinesDialog_ = new TRoutinesDialog(routines_, this);
        connect(routinesDialog_, &TRoutinesDialog::RoutinesChanged, this, &TMainForm::TakeRoutinesChange);
    }
    routinesDialog_->show();
    // For a dialog already open behind other windows show() changes nothing; these two calls bring
    // it to the front and give it the focus.
    routinesDialog_->raise();
    routinesDialog_->activateWindow();
}

// Not wrapped in RunCommand, since the runner puts its commands through the guard it was given in
// the constructor.
void TMainForm::WMBatchMode() { batch_->Run(); }

void TMainForm::CheckBatchLog() { batch_->CheckLog(); }
