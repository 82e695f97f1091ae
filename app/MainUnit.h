#pragma once
// The main window. Its handlers are public slots named after their controls;
// the work is done by the logic libraries, which reach the window only
// through the view interfaces implemented here.
#include "benchmark/BenchmarkView.h"
#include "platform/TextLines.h"
#include "report/ReportPanel.h"
#include "validation/ValidationView.h"
#include "variants/RoutineRegistry.h"

#include "Colors.h"
#include "FramePacer.h"
#include "RadioColumn.h"

#include <QMainWindow>

#include <cstdint>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Ui {
class TMainForm;
}
class QLineEdit;
class RadioGroup;
class QCustomPlot;
class CurveOverlay;
class QCloseEvent;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class TAboutForm;
class TChartAxes;
class TInputHold;
class TProgressLine;
class TReportLines;
class TRoutinesDialog;

class TMainForm : public QMainWindow, public IValidationView, public IBenchmarkView {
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

    // The report panel's lines.
    IReportLines& ReportLines();

    // The About dialog, made hidden with the window and shown by the tool
    // bar's about button.
    TAboutForm& AboutForm() const { return *aboutForm_; }
    // The Routines dialog, once the tool bar's button has opened it.
    TRoutinesDialog* RoutinesDialog() const { return routinesDialog_; }

    const std::string& validationFileName() const { return ValidationFileName; }
    const std::string& benchmarkFileName() const { return BenchmarkFileName; }
    const std::string& resultsFileName() const { return ResultsFileName; }

    // IValidationView and IBenchmarkView: what each event shows
    // (ViewOperations.cpp).
    void PassStarted(TPrecision precision, const std::string& axisCaption) override;
    void PointComputed(double x, double y) override;
    void MaxErrorChanged(long double maxError) override;
    void PassFinished(bool passed, const std::string& reportLine) override;
    void RunStarted() override;
    void RunFinished(const std::string& resultText, const std::string& runtimeText,
                     const std::string& reportLine) override;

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
    void SetupChart();
    void SetupTabOrder();
    void PlaceOnScreen();

    void ConnectHandlers();
    // What a close now would lose (a dialog's measurement, the Routines
    // dialog's unsaved text), as sentences; empty when nothing.
    QString WorkLostByClose() const;
    void SetEditColor(QLineEdit* edit, TColor color);
    // What the events are made of: each marks what it changed, for the
    // next repaint.
    void SetMaxErrorColor(TColor color);
    void SetMaxError(long double maxError);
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
    static void SetEditText(QLineEdit* edit, const QString& text);
    RadioGroup* GroupOf(TPrecision precision) const;
    // The groups and what is below them placed for the items they hold.
    void LayOutRadioGroups();
    // Paints everything changed since the last repaint, at once.
    void RepaintNow();
    void ClearMaxError();

    // The timed commands disabled, with a tip that says why, while a
    // measurement of the program runs beside the window, and given back
    // their own tips after (BackgroundMeasurements).
    void ShowBackgroundMeasurements();

    // Benchmark All and Validate All handle the window's events between two
    // of their runs, though not its input (TInputHold): a close asked for
    // meanwhile ends the command there, and the window closes after it. While one is under
    // way, what would change the radio groups beneath it waits for its end.
    class TLongCommand {
    public:
        explicit TLongCommand(TMainForm& form) : form_(form) { ++form_.longCommands_; }
        ~TLongCommand() { form_.EndLongCommand(); }
        TLongCommand(const TLongCommand&) = delete;
        TLongCommand& operator=(const TLongCommand&) = delete;

    private:
        TMainForm& form_;
    };
    // Called between two runs: whether the command is to end here.
    bool StopBetweenRuns();
    void EndLongCommand();
    // The registry changed: the groups show it, now or after the command.
    void TakeRoutinesChange();

    TRoutineRegistry& routines_;
    // Per precision, the routines of its radio group's items, in item order.
    std::vector<TRoutine> groupRoutines_[3];
    // The radio groups and the Close button as the form file places them.
    TRadioColumn formColumn_;
    int formHeight_ = 0;
    std::unique_ptr<Ui::TMainForm> ui;
    std::unique_ptr<TReportLines> reportLines_;
    std::unique_ptr<TChartAxes> chartAxes_;
    CurveOverlay* curve_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    TRoutinesDialog* routinesDialog_ = nullptr;
    QToolButton* routinesButton_ = nullptr;
    QScrollArea* clientArea_ = nullptr;
    // What the next repaint must paint, and whether one is waiting.
    unsigned dirty_ = 0;
    bool pending_ = false;
    TFramePacer framePacer_;
    // The maximum the edit's text was made from.
    std::optional<long double> shownMaxError_;
    // The batch run's progress line on a terminal, while Benchmark All runs
    // for /B; none otherwise.
    TProgressLine* batchProgress_ = nullptr;
    // A batch run goes to its end and its log, as its switch asks, and takes
    // no events until then.
    bool batchRun_ = false;

    // Each timed command's button and its own tip, while they are disabled.
    std::vector<std::pair<QPushButton*, QString>> timedTips_;

    int longCommands_ = 0;
    // The input that waits for the command's end, from its first boundary on.
    std::unique_ptr<TInputHold> inputHold_;
    bool closeAsked_ = false;
    bool routinesChanged_ = false;
    bool batchModeAsked_ = false;
    // A routine from outside whose worker failed: the failure is its report
    // line. A click on its Validate or Run button shows the message; inside
    // Validate All and Benchmark All the command goes on with the next
    // routine, writes its log, and then tells every failure (a batch run
    // ends with status 1).
    void ValidateRoutine(const TRoutine& routine);
    void BenchmarkRoutine(const TRoutine& routine, std::uint32_t loopCount);
    void RoutineFailed(const TRoutine& routine, const std::exception& failure, const std::string& reason);
    void TellRoutineFailures();
    bool collectFailures_ = false;
    std::vector<std::string> routineFailures_;
    // Held for the length of Validate All or Benchmark All.
    struct TCollectingFailures {
        explicit TCollectingFailures(TMainForm& form) : form_(form)
        {
            form_.routineFailures_.clear();
            form_.collectFailures_ = true;
        }
        ~TCollectingFailures() { form_.collectFailures_ = false; }
        TCollectingFailures(const TCollectingFailures&) = delete;
        TCollectingFailures& operator=(const TCollectingFailures&) = delete;
        TMainForm& form_;
    };

    std::string ValidationFileName;
    std::string BenchmarkFileName;
    std::string ResultsFileName;
    std::unique_ptr<platform::TTextLines> LogLines;
};

// The private message that hands over to batch mode once the loop runs.
constexpr int WM_BATCHMODE = 0x0401;
