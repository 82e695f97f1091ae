// The benchmark commands of the main window.
#include "LogHeader.h"
#include "MainUnit.h"
#include "RadioGroup.h"
#include "ui_MainForm.h"

#include "benchmark/BenchmarkRun.h"
#include "platform/Exceptions.h"
#include "platform/ProgressLine.h"
#include "report/LogEntry.h"
#include "report/ReportOrdering.h"
#include "worker/OutsideMeasurements.h"

#include <iostream>

void TMainForm::RunSingleButtonClick() { BenchmarkRoutine(SelectedRoutine(TPrecision::Single), BenchmarkLoopCount); }

void TMainForm::RunDoubleButtonClick() { BenchmarkRoutine(SelectedRoutine(TPrecision::Double), BenchmarkLoopCount); }

void TMainForm::RunExtendedButtonClick()
{
    BenchmarkRoutine(SelectedRoutine(TPrecision::Extended), BenchmarkLoopCount);
}

void TMainForm::BenchmarkRoutine(const TRoutine& routine, std::uint32_t loopCount)
{
    try {
        worker::MeasuredBenchmarkRun(*this, routine, loopCount);
    } catch (const platform::ERoutineFailure& failure) {
        RoutineFailed(routine, failure, failure.Reason());
    }
}

void TMainForm::BenchmarkAllButtonClick()
{
    const TLongCommand longCommand(*this);
    ui->BenchmarkAllButton->setText(QStringLiteral("Running"));
    repaint();

    const TPrecision precisions[] = {TPrecision::Single, TPrecision::Double, TPrecision::Extended};
    int total = 0;
    for (const TPrecision precision : precisions)
        total += GroupOf(precision)->count();
    int done = 0;
    auto run = [&](const TRoutine& routine) {
        ++done;
        if (batchProgress_)
            batchProgress_->Show(done, total, routine.Name + " " + PrecisionWord(routine.Precision()));
        BenchmarkRoutine(routine, BenchmarkLoopCount);
        SortReportByPrecision(ReportLines());
        SortReportByRuntime(ReportLines());
    };
    // Every item of each group: the routines added from outside follow the
    // four built-ins. A close asked for during a run ends the command after
    // it; one asked for during the last waits for the log.
    bool stopped = false;
    const TCollectingFailures collecting(*this);
    for (const TPrecision precision : precisions) {
        RadioGroup* group = GroupOf(precision);
        const int count = group->count();
        for (int i = 0; i < count && !stopped; ++i) {
            group->setItemIndex(i);
            run(SelectedRoutine(precision));
            stopped = done < total && StopBetweenRuns();
        }
    }

    // Gone before anything else can be said on the terminal.
    if (batchProgress_)
        batchProgress_->Finish();

    ui->BenchmarkAllButton->setText(QStringLiteral("Benchmark All"));
    ui->BenchmarkAllButton->repaint();
    ui->ReportRichEdit->viewport()->repaint();

    // An entry stands for a whole command: none for a part of one.
    if (stopped)
        return;
    // A batch run's entry is kept on standard error when the log fails it.
    WriteLogEntry(BenchmarkFileName, BenchmarkLogWord, CurrentLogHeader, ReportLines(), *LogLines,
                  batchRun_ ? &std::cerr : nullptr);
    TellRoutineFailures();
}
