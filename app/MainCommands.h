#pragma once
// What the main window's buttons do: the validation and benchmark commands
// (ValidationCommands.cpp, BenchmarkCommands.cpp) and the report panel's
// (ReportCommands.cpp). They read the routines of the radio groups, report
// to the window's view, and write the program run's logs.
#include "platform/TextLines.h"
#include "variants/Routine.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TMainForm;
}
class QWidget;
class TCommandSpan;
class TMainView;
class TProgressLine;
class TRoutineGroups;
struct TLogFileNames;

class TMainCommands {
public:
    // `window` is the parent of the commands' own dialogs and is repainted
    // as a command starts.
    TMainCommands(QWidget& window, Ui::TMainForm& ui, TMainView& view, const TRoutineGroups& groups,
                  TCommandSpan& span);
    ~TMainCommands();
    TMainCommands(const TMainCommands&) = delete;
    TMainCommands& operator=(const TMainCommands&) = delete;

    // The logs' names, made once for the program run, and the lines kept
    // of them while the window is there.
    void OpenLogs(const TLogFileNames& names);
    void CloseLogs();
    const std::string& ValidationFileName() const { return validationFileName_; }
    const std::string& BenchmarkFileName() const { return benchmarkFileName_; }
    const std::string& ResultsFileName() const { return resultsFileName_; }

    // A batch run goes to its end and its log, as its switch asks, and
    // takes no events until then; Benchmark All shows its progress on
    // `progress` (none when null).
    void StartBatchRun(TProgressLine* progress);
    void EndBatchRun();
    bool BatchRun() const { return batchRun_; }

    void ValidateSinglePrecision();
    void ValidateDoublePrecision();
    void ValidateExtendedPrecision();
    void ValidateAll();

    void RunSingle();
    void RunDouble();
    void RunExtended();
    void BenchmarkAll();
    // The run time's text to the clipboard.
    void CopyRuntime();

    void SaveReport();
    void PrintReport();
    void CopyChart();

private:
    // A routine from outside whose worker failed: the failure is its report
    // line. A click on its Validate or Run button shows the message; inside
    // Validate All and Benchmark All the command goes on with the next
    // routine, writes its log, and then tells every failure (a batch run
    // ends with status 1).
    void ValidateRoutine(const TRoutine& routine);
    void BenchmarkRoutine(const TRoutine& routine, std::uint32_t loopCount);
    void RoutineFailed(const TRoutine& routine, const std::exception& failure, const std::string& reason);
    void TellRoutineFailures();
    // Held for the length of Validate All or Benchmark All.
    struct TCollectingFailures {
        explicit TCollectingFailures(TMainCommands& commands) : commands_(commands)
        {
            commands_.routineFailures_.clear();
            commands_.collectFailures_ = true;
        }
        ~TCollectingFailures() { commands_.collectFailures_ = false; }
        TCollectingFailures(const TCollectingFailures&) = delete;
        TCollectingFailures& operator=(const TCollectingFailures&) = delete;
        TMainCommands& commands_;
    };
    // Called between two runs of a long command: whether it is to end here
    // (never in a batch run).
    bool StopBetweenRuns();

    QWidget& window_;
    Ui::TMainForm& ui_;
    TMainView& view_;
    const TRoutineGroups& groups_;
    TCommandSpan& span_;

    std::string validationFileName_;
    std::string benchmarkFileName_;
    std::string resultsFileName_;
    std::unique_ptr<platform::TTextLines> logLines_;

    // The batch run's progress line on a terminal, while Benchmark All runs
    // for /B; none otherwise.
    TProgressLine* batchProgress_ = nullptr;
    bool batchRun_ = false;
    bool collectFailures_ = false;
    std::vector<std::string> routineFailures_;
};
