// The benchmark commands of the main window.
#include "LogHeader.h"
#include "MainUnit.h"
#include "RadioGroup.h"
#include "ui_MainForm.h"

#include "benchmark/BenchmarkRun.h"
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
        RadioGroup* group;
        void (*run)(IBenchmarkView&, int, std::uint32_t);
    } precisions[] = {
        {ui->FunctionSelectionSingleRadioGroup, RunSingleBenchmark},
        {ui->FunctionSelectionDoubleRadioGroup, RunDoubleBenchmark},
        {ui->FunctionSelectionExtendedRadioGroup, RunExtendedBenchmark},
    };
    for (const auto& precision : precisions) {
        const int count = precision.group->count();
        for (int i = 0; i < count; ++i) {
            // A change of the index re-points the precision's slot.
            precision.group->setItemIndex(i);
            precision.run(*this, i, BenchmarkLoopCount);
            SortReportByPrecision(ReportLines());
            SortReportByRuntime(ReportLines());
        }
    }

    ui->BenchmarkAllButton->setText(QStringLiteral("Benchmark All"));
    ui->BenchmarkAllButton->repaint();
    ui->ReportRichEdit->viewport()->repaint();

    WriteLogEntry(BenchmarkFileName, BenchmarkLogWord, CurrentLogHeader, ReportLines(), *LogLines);
}
