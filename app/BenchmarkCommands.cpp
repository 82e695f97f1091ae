// The benchmark commands of the main window.
#include "CommandSpan.h"
#include "LogHeader.h"
#include "MainCommands.h"
#include "MainView.h"
#include "RadioGroup.h"
#include "RoutineGroups.h"
#include "ui_MainForm.h"

#include "benchmark/BenchmarkRun.h"
#include "platform/Exceptions.h"
#include "platform/ProgressLine.h"
#include "report/LogEntry.h"
#include "report/ReportOrdering.h"
#include "worker/OutsideMeasurements.h"

#include <iostream>

void TMainCommands::RunSingle() { BenchmarkRoutine(groups_.SelectedRoutine(TPrecision::Single), BenchmarkLoopCount); }

void TMainCommands::RunDouble() { BenchmarkRoutine(groups_.SelectedRoutine(TPrecision::Double), BenchmarkLoopCount); }

void TMainCommands::RunExtended()
{
    BenchmarkRoutine(groups_.SelectedRoutine(TPrecision::Extended), BenchmarkLoopCount);
}

void TMainCommands::BenchmarkRoutine(const TRoutine& routine, std::uint32_t loopCount)
{
    try {
        worker::MeasuredBenchmarkRun(view_, routine, loopCount);
    } catch (const platform::ERoutineFailure& failure) {
        RoutineFailed(routine, failure, failure.Reason());
    }
}

void TMainCommands::BenchmarkAll()
{
    const TCommandSpan::TLong longCommand(span_);
    ui_.BenchmarkAllButton->setText(QStringLiteral("Running"));
    window_.repaint();

    int total = 0;
    for (const TPrecisionEntry& entry : PrecisionTable)
        total += groups_.GroupOf(entry.Precision)->count();
    int done = 0;
    auto run = [&](const TRoutine& routine) {
        ++done;
        if (batchProgress_)
            batchProgress_->Show(done, total, routine.Name + " " + PrecisionWord(routine.Precision()));
        BenchmarkRoutine(routine, BenchmarkLoopCount);
        SortReportByPrecision(view_.ReportLines());
        SortReportByRuntime(view_.ReportLines());
    };
    // Every item of each group: the routines added from outside follow the
    // four built-ins. A close asked for during a run ends the command after
    // it; one asked for during the last waits for the log.
    bool stopped = false;
    const TCollectingFailures collecting(*this);
    for (const TPrecisionEntry& entry : PrecisionTable) {
        RadioGroup* group = groups_.GroupOf(entry.Precision);
        const int count = group->count();
        for (int i = 0; i < count && !stopped; ++i) {
            group->setItemIndex(i);
            run(groups_.SelectedRoutine(entry.Precision));
            stopped = done < total && StopBetweenRuns();
        }
    }

    // Gone before anything else can be said on the terminal.
    if (batchProgress_)
        batchProgress_->Finish();

    ui_.BenchmarkAllButton->setText(QStringLiteral("Benchmark All"));
    ui_.BenchmarkAllButton->repaint();
    ui_.ReportRichEdit->viewport()->repaint();

    // An entry stands for a whole command: none for a part of one.
    if (stopped)
        return;
    // A batch run's entry is kept on standard error when the log fails it.
    WriteLogEntry(benchmarkFileName_, BenchmarkLogWord, CurrentLogHeader, view_.ReportLines(), *logLines_,
                  batchRun_ ? &std::cerr : nullptr);
    TellRoutineFailures();
}
