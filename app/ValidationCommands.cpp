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
    const struct {
        TPrecision precision;
        RadioGroup* group;
        void (TMainForm::*validate)();
    } precisions[] = {
        {TPrecision::Single, ui->FunctionSelectionSingleRadioGroup, &TMainForm::ValidateSinglePrecisionButtonClick},
        {TPrecision::Double, ui->FunctionSelectionDoubleRadioGroup, &TMainForm::ValidateDoublePrecisionButtonClick},
        {TPrecision::Extended, ui->FunctionSelectionExtendedRadioGroup,
         &TMainForm::ValidateExtendedPrecisionButtonClick},
    };
    for (const auto& precision : precisions) {
        const int count = precision.group->count();
        for (int i = 0; i < count; ++i) {
            precision.group->setItemIndex(i);
            (this->*precision.validate)();
        }
        // The routines added from outside follow the four of their precision.
        for (const TRoutine& routine : routines_.Added(precision.precision))
            ValidatePrecision(*this, routine);
    }

    WriteLogEntry(ValidationFileName, ValidationLogWord, CurrentLogHeader, ReportLines(), *LogLines);
}
