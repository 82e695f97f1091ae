// The validation commands of the main window.
#include "LogHeader.h"
#include "MainUnit.h"
#include "RadioGroup.h"
#include "ui_MainForm.h"

#include "platform/Exceptions.h"
#include "report/LogEntry.h"
#include "sysinfo/SystemInfoUnit.h"
#include "worker/OutsideMeasurements.h"

#include <iostream>

void TMainForm::ValidateSinglePrecisionButtonClick() { ValidateRoutine(SelectedRoutine(TPrecision::Single)); }

void TMainForm::ValidateDoublePrecisionButtonClick() { ValidateRoutine(SelectedRoutine(TPrecision::Double)); }

void TMainForm::ValidateExtendedPrecisionButtonClick() { ValidateRoutine(SelectedRoutine(TPrecision::Extended)); }

void TMainForm::ValidateRoutine(const TRoutine& routine)
{
    try {
        worker::MeasuredValidation(*this, routine);
    } catch (const platform::ERoutineFailure& failure) {
        RoutineFailed(routine, failure, failure.Reason());
    }
}

void TMainForm::RoutineFailed(const TRoutine& routine, const std::exception& failure, const std::string& reason)
{
    AppendReportLine(routine.Name + '\t' + PrecisionWord(routine.Precision()) + "\tFailed\t" + reason);
    if (!collectFailures_)
        throw platform::ERoutineFailure(failure.what(), reason);
    routineFailures_.push_back(failure.what());
}

void TMainForm::TellRoutineFailures()
{
    if (routineFailures_.empty())
        return;
    std::string message;
    for (const std::string& failure : routineFailures_)
        message += (message.empty() ? "" : "\n") + failure;
    routineFailures_.clear();
    throw platform::ERoutineFailure(message, message);
}

void TMainForm::ValidateAllButtonClick()
{
    const TLongCommand longCommand(*this);
    // The log header needs the clock measurement, three quarters of a second
    // of busy waiting on one processor: it runs on another while the passes
    // run here, and is waited for before the header is read. A pass that
    // fails, or a close that ends the command early, stops it on the way out.
    TCpuClockInBackground clock;

    // Every item of each group, the routines added from outside after the
    // four built-ins, as a click on each would run it. A close asked for
    // during one ends the command after that routine's three passes; one
    // asked for during the last waits for the log.
    const struct {
        RadioGroup* group;
        void (TMainForm::*validate)();
    } precisions[] = {
        {ui->FunctionSelectionSingleRadioGroup, &TMainForm::ValidateSinglePrecisionButtonClick},
        {ui->FunctionSelectionDoubleRadioGroup, &TMainForm::ValidateDoublePrecisionButtonClick},
        {ui->FunctionSelectionExtendedRadioGroup, &TMainForm::ValidateExtendedPrecisionButtonClick},
    };
    int total = 0;
    for (const auto& precision : precisions)
        total += precision.group->count();
    const TCollectingFailures collecting(*this);
    int done = 0;
    for (const auto& precision : precisions) {
        const int count = precision.group->count();
        for (int i = 0; i < count; ++i) {
            precision.group->setItemIndex(i);
            (this->*precision.validate)();
            // An entry stands for a whole command: none for a part of one.
            if (++done < total && StopBetweenRuns())
                return;
        }
    }

    WriteLogEntry(
        ValidationFileName, ValidationLogWord,
        [&clock] {
            clock.Join();
            return CurrentLogHeader();
        },
        ReportLines(), *LogLines, batchRun_ ? &std::cerr : nullptr);
    TellRoutineFailures();
}
