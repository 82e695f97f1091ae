#pragma once
// The main window. Its handlers are public slots named after their controls,
// each handing over to the class that does the work: the commands
// (TMainCommands), the batch run of /B /V /C (TBatchRunner); the view
// (TMainView) is what the logic libraries report to. The window itself keeps
// its controls, its events and its dialogs.
#include "benchmark/BenchmarkView.h"
#include "report/ReportPanel.h"
#include "validation/ValidationView.h"
#include "variants/RoutineRegistry.h"

#include "FramePacer.h"
#include "RadioColumn.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ui {
class TMainForm;
}
class QCloseEvent;
class QPushButton;
class QScrollArea;
class QToolButton;
class TAboutForm;
class TBatchRunner;
class TCommandSpan;
class TMainCommands;
class TMainView;
class TRoutineGroups;
class TRoutinesDialog;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // The routines the radio groups offer and the commands run come from
    // `routines` (the program's registry unless a test gives its own); the
    // Routines dialog adds to it and takes from it.
    explicit TMainForm(QWidget* parent = nullptr, TRoutineRegistry& routines = ArcCosRoutines());
    ~TMainForm() override;

    // Shows a command's error; by default a critical message box. A run
    // without anyone to answer a box replaces it (print and exit).
    using TErrorReporter = std::function<void(const QString& message)>;
    static void SetErrorReporter(TErrorReporter reporter);

    // Runs one command as a click does: an error ends the command, is
    // reported, and the program goes on. Returns whether it ended normally.
    bool RunCommand(void (TMainForm::*handler)());

    // What the validation passes and the benchmark runs report to.
    operator IValidationView&();
    operator IBenchmarkView&();

    // The report panel's lines.
    IReportLines& ReportLines();

    // The About dialog, made hidden with the window and shown by the tool
    // bar's about button.
    TAboutForm& AboutForm() const { return *aboutForm_; }
    // The Routines dialog, once the tool bar's button has opened it.
    TRoutinesDialog* RoutinesDialog() const { return routinesDialog_; }

    const std::string& validationFileName() const;
    const std::string& benchmarkFileName() const;
    const std::string& resultsFileName() const;

    // A line at the report's end, as a verdict or a run appends it.
    void AppendReportLine(const std::string& line);

    // Text of the selected item of the precision's radio group.
    std::string SelectedVariantName(TPrecision precision) const;
    // The routine of that item (the platform routine when none is selected).
    const TRoutine& SelectedRoutine(TPrecision precision) const;

    // Lists the registry's routines in the radio groups again, after one
    // was added or removed: the built-ins, then those from outside. The
    // selected routine stays selected while it is there; the platform
    // routine takes over from one that is gone.
    void ShowRoutines();

    // Carries out the repaint a point left waiting for the frame, if any.
    void ShowPending();
    // The clock the repaints of points are paced by (tests set their own).
    void SetFrameClock(TFramePacer::TClock clock);

    // The window sized and placed for a screen whose free area is
    // `available`: as designed and centred where it fits, else inside the
    // screen with its client area scrolling (done for the primary screen at
    // the start; tests give other areas).
    void FitScreen(const QRect& available);
    // The scroll area around the client area, once a screen was too small.
    QScrollArea* ClientArea() const { return clientArea_; }

public slots:
    void FormCreate();
    void FormDestroy();

    void ValidateSinglePrecisionButtonClick();
    void ValidateDoublePrecisionButtonClick();
    void ValidateExtendedPrecisionButtonClick();
    void ValidateAllButtonClick();

    void RunSingleButtonClick();
    void RunDoubleButtonClick();
    void RunExtendedButtonClick();
    void BenchmarkAllButtonClick();
    void NoOfClocksPerRunEditClick();

    void FunctionSelectionSingleRadioGroupClick();
    void FunctionSelectionDoubleRadioGroupClick();
    void FunctionSelectionExtendedRadioGroupClick();

    void SaveSpeedButtonClick();
    void PrintSpeedButtonClick();
    void SpeedButton1Click();
    void AboutSpeedButtonClick();
    void RoutinesSpeedButtonClick();

    void WMBatchMode();
    void CheckBatchLog();

protected:
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls beyond what the form file holds (MainFormSetup.cpp).
    void SetupControls();
    void SetupFonts();
    void SetupEdits();
    void SetupToolBar();
    void SetupPushButtons();
    void SetupTabOrder();
    void PlaceOnScreen();
    // The groups and what is below them placed for the items they hold.
    void LayOutRadioGroups();

    void ConnectHandlers();
    // The guard of RunCommand around any command.
    bool RunGuarded(const std::function<void()>& command);
    // What a close now would lose (a dialog's measurement, the Routines
    // dialog's unsaved text), as sentences; empty when nothing.
    QString WorkLostByClose() const;

    // The timed commands disabled, with a tip that says why, while a
    // measurement of the program runs beside the window, and given back
    // their own tips after (BackgroundMeasurements).
    void ShowBackgroundMeasurements();
    // The registry changed: the groups show it, now or after the command.
    void TakeRoutinesChange();

    TRoutineRegistry& routines_;
    // The radio groups and the Close button as the form file places them.
    TRadioColumn formColumn_;
    int formHeight_ = 0;
    std::unique_ptr<Ui::TMainForm> ui;
    std::unique_ptr<TRoutineGroups> groups_;
    std::unique_ptr<TCommandSpan> span_;
    std::unique_ptr<TMainView> view_;
    std::unique_ptr<TMainCommands> commands_;
    std::unique_ptr<TBatchRunner> batch_;
    TAboutForm* aboutForm_ = nullptr;
    TRoutinesDialog* routinesDialog_ = nullptr;
    QToolButton* routinesButton_ = nullptr;
    QScrollArea* clientArea_ = nullptr;

    // Each timed command's button and its own tip, while they are disabled.
    std::vector<std::pair<QPushButton*, QString>> timedTips_;
};

// The private message that hands over to batch mode once the loop runs.
constexpr int WM_BATCHMODE = 0x0401;
