// The benchmark commands of the main window.
#include "MainUnit.h"
#include "RadioGroup.h"
#include "ui_MainForm.h"

#include "benchmark/BenchmarkRun.h"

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
}
