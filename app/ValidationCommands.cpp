// The validation commands of the main window.
#include "MainUnit.h"
#include "RadioGroup.h"
#include "ui_MainForm.h"

void TMainForm::ValidateSinglePrecisionButtonClick()
{
}

void TMainForm::ValidateDoublePrecisionButtonClick()
{
}

void TMainForm::ValidateExtendedPrecisionButtonClick()
{
}

void TMainForm::ValidateAllButtonClick()
{
}
