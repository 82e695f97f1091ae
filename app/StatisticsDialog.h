#pragma once
// The Statistics dialog: the statistics benchmark of --benchmark in the
// window. The user chooses the mode, the repetitions, the minimum time of a
// repetition and the rows (every routine of every precision, those from
// outside among them), then starts it; it runs on a thread of its own with
// a progress bar, the time left and Cancel, and ends with the table that
// --benchmark prints and the picture that --plot draws, in two tabs, to be
// copied or saved (the picture as PNG, PDF or SVG; the results as the JSON
// of --json). While it runs, the window's own timed commands wait
// (BackgroundMeasurements), and it starts only while no other measurement
// of the program runs beside the window.
#include "statistics/BenchmarkCommand.h"
#include "statistics/BenchmarkContext.h"
#include "statistics/BenchmarkReport.h"
#include "variants/RoutineRegistry.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeWidget;

// A row of the benchmark, as the dialog's list names it.
struct TStatisticsRow {
    std::string Routine;
    TPrecision Precision = TPrecision::Single;
    friend bool operator==(const TStatisticsRow&, const TStatisticsRow&) = default;
};

// What a run measures, as the dialog's controls say it.
struct TStatisticsChoice {
    TModeChoice Modes = TModeChoice::Both;
    int Repetitions = DefaultRepetitions;
    double MinSeconds = DefaultMinSeconds;
    // In the benchmark's order: Single, Double, Extended, each in the
    // registry's order.
    std::vector<TStatisticsRow> Rows;
};

class TStatisticsDialog : public QDialog {
    Q_OBJECT

public:
    // Lists and measures the routines of `routines` (the program's registry
    // unless a caller gives its own), as they are when a run starts.
    explicit TStatisticsDialog(QWidget* parent = nullptr, const TRoutineRegistry& routines = ArcCosRoutines());
    ~TStatisticsDialog() override;

    // What Start would measure now.
    TStatisticsChoice Choice() const;
    // Ticks the rows of the list that are among `rows` and clears the others.
    void ChooseRows(const std::vector<TStatisticsRow>& rows);
    // How a routine's row is made for the runs that start after: RoutineRow
    // when empty (at first). As TBenchmarkOptions::RowOf: the program gives
    // one that measures a routine from outside in a worker process.
    void SetRowOf(std::function<TBenchmarkRow(const TRoutine&)> rowOf) { rowOf_ = std::move(rowOf); }

    // Starts a run of the choice unless one is running, another measurement
    // of the program runs, or no row is ticked (the status says which).
    // Results of an earlier run are cleared.
    void Start();
    // Stops the run at its next repetition; it ends as cancelled.
    void Cancel();
    bool IsRunning() const { return running_; }
    // The last run's results, when it ran to its end.
    const TBenchmarkReport* Report() const { return report_.get(); }
    bool Cancelled() const { return cancelled_; }

    // The table as --benchmark prints it; the JSON as --json writes it.
    QString TableText() const;
    std::string JsonText() const;
    // The Save buttons' work once the file is chosen: false, with the reason
    // in the status line, when the file cannot be written.
    bool SavePicture(const QString& path);
    bool SaveJson(const QString& path);

    QComboBox* ModeBox() const { return modeBox_; }
    QSpinBox* RepetitionsBox() const { return repetitionsBox_; }
    QDoubleSpinBox* MinTimeBox() const { return minTimeBox_; }
    QTreeWidget* RowsTree() const { return rowsTree_; }
    QPushButton* StartButton() const { return startButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    QPushButton* CopyButton() const { return copyButton_; }
    QPushButton* SavePictureButton() const { return savePictureButton_; }
    QPushButton* SaveJsonButton() const { return saveJsonButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QLabel* StatusLabel() const { return status_; }
    QTabWidget* Tabs() const { return tabs_; }
    QPlainTextEdit* TableView() const { return tableView_; }
    // The table's rows, sortable by any column.
    QTableWidget* Table() const { return table_; }
    QCustomPlot* Plot() const { return plot_; }

public slots:
    // The list again from the registry, the ticks of rows still there kept,
    // new rows ticked.
    void ShowRows();

signals:
    void Finished();

protected:
    void done(int result) override;  // Escape, the close box and Close
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct TOutcome;
    void ShowProgress();
    void RunEnded(const std::shared_ptr<TOutcome>& outcome);
    void ShowState();
    void Join();
    // The table as the report gives it, its headings first.
    void SetTableHeadings(const std::vector<std::string>& headings);
    void ShowTable();
    void CopyShown();
    void SavePictureClicked();
    void SaveJsonClicked();

    const TRoutineRegistry& routines_;
    std::function<TBenchmarkRow(const TRoutine&)> rowOf_;
    // What a run measures: the routines as they were when it started.
    TRoutineRegistry measured_{std::vector<TRoutine>{}};
    std::unique_ptr<TBenchmarkReport> report_;
    TBenchmarkContext context_;
    bool cancelled_ = false;

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    QElapsedTimer elapsed_;
    // Told by the worker: the step it is at, and when timing began.
    std::atomic<bool> calibrating_{true};
    std::atomic<int> step_{0};
    std::atomic<qint64> timingStartMs_{-1};
    int items_ = 0;
    int repetitionsTotal_ = 0;
    double minSeconds_ = 0;
    mutable std::mutex stepMutex_;
    std::string stepText_;

    QComboBox* modeBox_ = nullptr;
    QSpinBox* repetitionsBox_ = nullptr;
    QDoubleSpinBox* minTimeBox_ = nullptr;
    QTreeWidget* rowsTree_ = nullptr;
    QPushButton* allButton_ = nullptr;
    QPushButton* noneButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* savePictureButton_ = nullptr;
    QPushButton* saveJsonButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* tableView_ = nullptr;
    QTableWidget* table_ = nullptr;
    QCustomPlot* plot_ = nullptr;
    QTimer* timer_ = nullptr;
};

// The tool bar's button "Statistics", placed after the last one on the
// panel; it opens the window's one Statistics dialog (made on first use, on
// the window's routines), which starts when the user says so.
QToolButton* AddStatisticsToolButton(QWidget* panel, QWidget* window, const TRoutineRegistry& routines);
