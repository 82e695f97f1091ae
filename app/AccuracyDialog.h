#pragma once
// The Accuracy dialog. Before a run the user chooses what it measures: the
// precisions, the rows (every routine of the registry by name, those from
// outside among them) and the number of random arguments of the Double and
// Extended checks; Start runs it. While it runs: a progress bar, the
// elapsed time and an estimate of the time left, the accuracy table filled
// in as each row finishes (the Table tab) and the rows' error profiles (the
// Chart tab); Cancel stops it. Save picture writes the chart as PNG, PDF or
// SVG, Copy the table as text. The measurement runs on threads of its own,
// so the main window stays usable; closing the dialog (Escape, Close) asks
// first and cancels it, and a cancelled run leaves the rows of the run
// before it.
#include "accuracy/AccuracyRun.h"
#include "variants/RoutineRegistry.h"

#include <QDialog>
#include <QElapsedTimer>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QCustomPlot;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;

class TAccuracyDialog : public QDialog {
    Q_OBJECT

public:
    // Measures the routines of `routines` (the program's registry unless a
    // caller gives its own) as they are when a run starts. The options give
    // what the choosers show first; their Single range and thread count
    // (tests narrow them) are kept for every run.
    explicit TAccuracyDialog(QWidget* parent = nullptr, accuracy::TAccuracyOptions options = {},
                             const TRoutineRegistry& routines = ArcCosRoutines());
    ~TAccuracyDialog() override;

    // Starts a run of what the choosers say unless one is running; rows of
    // an earlier run are cleared. Start does that.
    void Start();
    // The rows the run gives when it is not cancelled.
    int ExpectedRows() const;
    void Cancel();
    bool IsRunning() const { return running_; }
    const std::vector<accuracy::TAccuracyRow>& Rows() const { return rows_; }
    // What the choosers say now (or, while a run goes on, what it measures).
    accuracy::TAccuracyOptions ChosenOptions() const;

    // Lists the routines of the registry as they are now, keeping each
    // name's choice; a name not seen before is chosen. Not while a run goes on.
    void RefreshRows();

    // The table as text, as Copy puts it on the clipboard.
    QString TableText() const;
    // Writes the chart to the file, in the format its extension names.
    bool SavePicture(const QString& fileName, QString& error);

    QTableWidget* Table() const { return table_; }
    QCustomPlot* Chart() const { return chart_; }
    QTabWidget* Tabs() const { return tabs_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QPushButton* StartButton() const { return startButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    QPushButton* CopyButton() const { return copyButton_; }
    QPushButton* SavePictureButton() const { return savePictureButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    QLabel* StatusLabel() const { return status_; }
    QCheckBox* PrecisionBox(TPrecision precision) const;
    QCheckBox* RoundingBox(accuracy::TRounding rounding) const;
    QListWidget* RowList() const { return rowList_; }
    QSpinBox* SamplesBox() const { return samples_; }

signals:
    void Finished();

protected:
    void done(int result) override;  // Escape, the close box and Close
    void changeEvent(QEvent* event) override;

private:
    void AddRow(const accuracy::TAccuracyRow& row);
    // A row into the table, without drawing the chart again.
    void PutRow(const accuracy::TAccuracyRow& row);
    // The table and the chart of these rows alone.
    void ShowRows(std::vector<accuracy::TAccuracyRow> rows);
    // The rows' profiles in the tab, in the palette's colours.
    void DrawChart();
    void ShowProgress();
    void RunEnded(bool complete, const QString& error);
    void Join();
    // Tall enough for every row of the routines there are now.
    void FitRows();
    void SetChoosersEnabled(bool enabled);
    // The table's columns, with the mode and the wrong-side count where a
    // run has a directed mode.
    void SetColumns(bool rounding);
    void ChooseAndSavePicture();

    accuracy::TAccuracyOptions options_;
    const TRoutineRegistry& routines_;
    // What a run measures: the routines as they were when it started, so
    // that the window may add and remove some while it runs.
    TRoutineRegistry measured_{std::vector<TRoutine>{}};
    std::set<std::string> chosenNames_;  // the names the run keeps
    std::vector<accuracy::TAccuracyRow> rows_;
    // What the table showed before the run under way, shown again when it
    // is cancelled or closed.
    std::vector<accuracy::TAccuracyRow> previousRows_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    bool running_ = false;
    QElapsedTimer elapsed_;

    // In the order of the table of precisions.
    QCheckBox* precisionBoxes_[PrecisionTable.size()] = {};
    QCheckBox* roundingBoxes_[accuracy::RoundingTable.size()] = {};
    bool roundingColumns_ = false;
    QListWidget* rowList_ = nullptr;
    QSpinBox* samples_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* table_ = nullptr;
    QCustomPlot* chart_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* savePictureButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QTimer* timer_ = nullptr;
};

// The tool bar's fifth button, "Accuracy", placed after the last one on the
// panel; it opens the window's one Accuracy dialog (made on first use, on the
// window's routines) with its choosers, where Start runs the measurement.
QToolButton* AddAccuracyToolButton(QWidget* panel, QWidget* window, const TRoutineRegistry& routines);
