// What the commands share: the logs, the batch run, the routines that fail.
#include "MainCommands.h"

#include "CommandSpan.h"
#include "MainView.h"
#include "ui_MainForm.h"

#include "platform/Exceptions.h"
#include "sysinfo/WindowTexts.h"

#include <QLineEdit>

TMainCommands::TMainCommands(QWidget& window, Ui::TMainForm& ui, TMainView& view, const TRoutineGroups& groups,
                             TCommandSpan& span)
    : window_(window), ui_(ui), view_(view), groups_(groups), span_(span)
{
}

TMainCommands::~TMainCommands() = default;

void TMainCommands::OpenLogs(const TLogFileNames& names)
{
    validationFileName_ = names.ValidationFileName;
    benchmarkFileName_ = names.BenchmarkFileName;
    resultsFileName_ = names.ResultsFileName;
    logLines_ = std::make_unique<platform::TTextLines>();
}

// Drops the kept lines only; the three file names stay readable until the next OpenLogs.
void TMainCommands::CloseLogs() { logLines_.reset(); }

void TMainCommands::StartBatchRun(TProgressLine* progress)
{
    batchProgress_ = progress;
    batchRun_ = true;
}

void TMainCommands::EndBatchRun()
{
    batchRun_ = false;
    batchProgress_ = nullptr;
}

// In a batch run the && ends before the span is asked, so that call and whatever it does are
// skipped.
bool TMainCommands::StopBetweenRuns() { return !batchRun_ && span_.StopBetweenRuns(); }

void TMainCommands::RoutineFailed(const TRoutine& routine, const std::exception& failure, const std::string& reason)
{
    view_.AppendReportLine(routine.Name + '\t' + PrecisionWord(routine.Precision()) + "\tFailed\t" + reason);
    // The report line above is written in either case. A single button's command ends with this
    // throw; inside Validate All or Benchmark All the failure is stored and the caller goes on.
    if (!collectFailures_)
        throw platform::ERoutineFailure(failure.what(), reason);
    routineFailures_.push_back(failure.what());
}

void TMainCommands::TellRoutineFailures()
{
    if (routineFailures_.empty())
        return;
    std::string message;
    for (const std::string& failure : routineFailures_)
        message += (message.empty() ? "" : "\n") + failure;
    // Emptied before the throw leaves the method, or the next call would tell the same failures
    // again.
    routineFailures_.clear();
    throw platform::ERoutineFailure(message, message);
}

void TMainCommands::CopyRuntime()
{
    // A line edit copies its selection alone, so the whole text is selected first.
    ui_.RuntimeEdit->selectAll();
    ui_.RuntimeEdit->copy();
}
