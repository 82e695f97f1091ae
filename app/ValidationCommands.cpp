// The validation commands of the main window.
#include "LogHeader.h"
#include "MainUnit.h"
#include "RadioGroup.h"
#include "ui_MainForm.h"

#include "benchmark/LogEntry.h"
#include "validation/PrecisionValidation.h"

void TMainForm::ValidateSinglePrecisionButtonClick()
{
    ValidateSinglePrecision(*this);
}

void TMainForm::ValidateDoublePrecisionButtonClick()
{
    ValidateDoublePrecision(*this);
}

void TMainForm::ValidateExtendedPrecisionButtonClick()
{
    ValidateExtendedPrecision(*this);
}

void TMainForm::ValidateAllButtonClick()
{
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
            // A change of the index re-points the precision's slot.
            precision.group->setItemIndex(i);
            (this->*precision.validate)();
        }
    }

    WriteLogEntry(ValidationFileName, ValidationLogWord, CurrentLogHeader, ReportLines(), *LogLines);
}
