// The report panel's commands: save, print, copy the chart, About.
#include "AboutUnit.h"
#include "MainUnit.h"
#include "ui_MainForm.h"

void TMainForm::SaveSpeedButtonClick()
{
}

void TMainForm::PrintSpeedButtonClick()
{
}

void TMainForm::SpeedButton1Click()
{
}

void TMainForm::AboutSpeedButtonClick()
{
    AboutForm->exec();
}
