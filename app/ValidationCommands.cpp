// The validation commands of the main window.
#include "LogHeader.h"
#include "MainUnit.h"
#include "RadioGroup.h"
#include "ui_MainForm.h"

#include "benchmark/LogEntry.h"
#include "validation/PrecisionValidation.h"

void TMainForm::ValidateSinglePrecisionButtonClick()
{
    ValidatePrecision(*this, SelectedRoutine(TPrecision::Single));
}

void TMainForm::ValidateDoublePrecisionButtonClick()
{
    ValidatePrecision(*this, SelectedRoutine(TPrecision::Double));
}

void TMainForm::ValidateExtendedPrecisionButtonClick()
{
    ValidatePrecision(*this, SelectedRoutine(TPrecision::Extended));
}

void TMainForm::ValidateAllButtonClick()
{
    // Every item of each group, the routines added from outside after the
    // four built-ins, as a click on each would run it.
    const struct {
        RadioGroup* group;
        void (TMainForm::*validate)();
    } precisions[] = {
        {ui->FunctionSelectionSingleRadioGroup, &TMainForm::ValidateSinglePrecisionButtonClick},
        {ui->FunctionSelectionDoubleRadioGroup, &TMainForm::ValidateDoublePrecisionButtonClick},
        {ui->FunctionSelectionExtendedRadioGroup, &TMainForm::ValidateExtendedPrecisionButtonClick},
    };
    for (const auto& precision : precisions) {
        const int count = precision.group->count();
        for (int i = 0; i < count; ++i) {
            precision.group->setItemIndex(i);
            (this->*precision.validate)();
        }
    }

    WriteLogEntry(ValidationFileName, ValidationLogWord, CurrentLogHeader, ReportLines(), *LogLines);
}
