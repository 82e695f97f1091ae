#pragma once
// The Accuracy dialog: the accuracy table filled in as each row finishes,
// with a progress bar, the elapsed time, Cancel and Copy. The measurement
// runs on threads of its own, so the main window stays usable; closing the
// dialog cancels it.
#include "accuracy/AccuracyRun.h"
#include "variants/RoutineRegistry.h"

#include <QDialog>
#include <QElapsedTimer>

#include <atomic>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;

class TAccuracyDialog : public QDialog {
    Q_OBJECT

public:
    // Measures the routines of `routines` (the program's registry unless a
    // caller gives its own) as they are when a run starts.
    explicit TAccuracyDialog(QWidget* parent = nullptr, accuracy::TAccuracyOptions options = {},
                             const TRoutineRegistry& routines = ArcCosRoutines());
    ~TAccuracyDialog() override;

    // Starts a run unless one is running; rows of an earlier run are cleared.
    void Start();
    // The rows the run gives when it is not cancelled.
    int ExpectedRows() const;
    void Cancel();
    bool IsRunning() const { return running_; }
    const std::vector<accuracy::TAccuracyRow>& Rows() const { return rows_; }

    // The table as text, as Copy puts it on the clipboard.
    QString TableText() const;

    QTableWidget* Table() const { return table_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    QPushButton* CopyButton() const { return copyButton_; }
    QLabel* StatusLabel() const { return status_; }

signals:
    void Finished();

protected:
    void done(int result) override;  // Escape, the close box and Close

private:
    void AddRow(const accuracy::TAccuracyRow& row);
    void ShowProgress();
    void RunEnded(bool complete, const QString& error);
    void Join();
    // Tall enough for every row of the routines there are now.
    void FitRows();

    accuracy::TAccuracyOptions options_;
    const TRoutineRegistry& routines_;
    // What a run measures: the routines as they were when it started, so
    // that the window may add and remove some while it runs.
    TRoutineRegistry measured_{std::vector<TRoutine>{}};
    std::vector<accuracy::TAccuracyRow> rows_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    bool running_ = false;
    QElapsedTimer elapsed_;

    QTableWidget* table_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QTimer* timer_ = nullptr;
};

// The tool bar's fifth button, "Accuracy", placed after the last one on the
// panel; it opens the window's one Accuracy dialog (made on first use, on the
// window's routines) and starts a run there unless one is running.
QToolButton* AddAccuracyToolButton(QWidget* panel, QWidget* window, const TRoutineRegistry& routines);
