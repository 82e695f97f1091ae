// The benchmark commands of the main window.
#include "LogHeader.h"
#include "MainUnit.h"
#include "RadioGroup.h"
#include "ui_MainForm.h"

#include "benchmark/BenchmarkRun.h"
#include "benchmark/ProgressLine.h"
#include "benchmark/LogEntry.h"
#include "benchmark/ReportOrdering.h"

void TMainForm::RunSingleButtonClick()
{
    RunSingleBenchmark(*this, ui->FunctionSelectionSingleRadioGroup->itemIndex());
}

void TMainForm::RunDoubleButtonClick()
{
    RunDoubleBenchmark(*this, ui->FunctionSelectionDoubleRadioGroup->itemIndex());
}

void TMainForm::RunExtendedButtonClick()
{
    RunExtendedBenchmark(*this, ui->FunctionSelectionExtendedRadioGroup->itemIndex());
}

void TMainForm::BenchmarkAllButtonClick()
{
    ui->BenchmarkAllButton->setText(QStringLiteral("Running"));
    repaint();

    const struct {
        TPrecision precision;
        RadioGroup* group;
        void (*run)(IBenchmarkView&, int, std::uint32_t);
    } precisions[] = {
        {TPrecision::Single, ui->FunctionSelectionSingleRadioGroup, RunSingleBenchmark},
        {TPrecision::Double, ui->FunctionSelectionDoubleRadioGroup, RunDoubleBenchmark},
        {TPrecision::Extended, ui->FunctionSelectionExtendedRadioGroup, RunExtendedBenchmark},
    };
    int total = 0;
    for (const auto& precision : precisions)
        total += precision.group->count();
    int done = 0;
    for (const auto& precision : precisions) {
        const int count = precision.group->count();
        for (int i = 0; i < count; ++i) {
            // A change of the index re-points the precision's slot.
            precision.group->setItemIndex(i);
            if (batchProgress_)
                batchProgress_->Show(++done, total,
                                     SelectedVariantName(precision.precision) + " " +
                                         PrecisionWord(precision.precision));
            precision.run(*this, i, BenchmarkLoopCount);
            SortReportByPrecision(ReportLines());
            SortReportByRuntime(ReportLines());
        }
    }

    // Gone before anything else can be said on the terminal.
    if (batchProgress_)
        batchProgress_->Finish();

    ui->BenchmarkAllButton->setText(QStringLiteral("Benchmark All"));
    ui->BenchmarkAllButton->repaint();
    ui->ReportRichEdit->viewport()->repaint();

    WriteLogEntry(BenchmarkFileName, BenchmarkLogWord, CurrentLogHeader, ReportLines(), *LogLines);
}
