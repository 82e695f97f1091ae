// The validation commands of the main window.
#include "CommandSpan.h"
#include "LogHeader.h"
#include "MainCommands.h"
#include "MainView.h"
#include "RadioGroup.h"
#include "RoutineGroups.h"

#include "platform/Exceptions.h"
#include "report/LogEntry.h"
#include "sysinfo/SystemInfoUnit.h"
#include "worker/OutsideMeasurements.h"

#include <iostream>

void TMainCommands::ValidateSinglePrecision() { ValidateRoutine(groups_.SelectedRoutine(TPrecision::Single)); }

void TMainCommands::ValidateDoublePrecision() { ValidateRoutine(groups_.SelectedRoutine(TPrecision::Double)); }

void TMainCommands::ValidateExtendedPrecision() { ValidateRoutine(groups_.SelectedRoutine(TPrecision::Extended)); }

void TMainCommands::ValidateRoutine(const TRoutine& routine)
{
    try {
        worker::MeasuredValidation(view_, routine);
    } catch (const platform::ERoutineFailure& failure) {
        RoutineFailed(routine, failure, failure.Reason());
    }
}

void TMainCommands::ValidateAll()
{
    const TCommandSpan::TLong longCommand(span_);
    // The log header needs the clock measurement, busy waiting on one
    // processor (up to three quarters of a second): it runs on another while
    // the passes run here, and is waited for before the header is read. A pass that
    // fails, or a close that ends the command early, stops it on the way out.
    TCpuClockInBackground clock;

    // Every item of each group, the routines added from outside after the
    // four built-ins, as a click on each would run it. A close asked for
    // during one ends the command after that routine's three passes; one
    // asked for during the last waits for the log.
    int total = 0;
    for (const TPrecisionEntry& entry : PrecisionTable)
        total += groups_.GroupOf(entry.Precision)->count();
    const TCollectingFailures collecting(*this);
    int done = 0;
    for (const TPrecisionEntry& entry : PrecisionTable) {
        RadioGroup* group = groups_.GroupOf(entry.Precision);
        const int count = group->count();
        for (int i = 0; i < count; ++i) {
            group->setItemIndex(i);
            ValidateRoutine(groups_.SelectedRoutine(entry.Precision));
            // An entry stands for a whole command: none for a part of one.
            if (++done < total && StopBetweenRuns())
                return;
        }
    }

    WriteLogEntry(
        validationFileName_, ValidationLogWord,
        [&clock] {
            clock.Join();
            return CurrentLogHeader();
        },
        view_.ReportLines(), *logLines_, batchRun_ ? &std::cerr : nullptr);
    TellRoutineFailures();
}
