#pragma once
// The window's three radio groups as lists of routines: which routine each
// item stands for, and which one a command runs.
#include "variants/Precision.h"
#include "variants/RoutineRegistry.h"

#include <string>
#include <vector>

namespace Ui {
class TMainForm;
}
class RadioGroup;

class TRoutineGroups {
public:
    explicit TRoutineGroups(Ui::TMainForm& ui) : ui_(ui) {}

    RadioGroup* GroupOf(TPrecision precision) const;

    // Text of the selected item of the precision's radio group.
    std::string SelectedVariantName(TPrecision precision) const;
    // The routine of that item (the platform routine when none is selected).
    const TRoutine& SelectedRoutine(TPrecision precision) const;

    // Lists the registry's routines in the groups again: the built-ins,
    // then those from outside. The selected routine stays selected while it
    // is there; the platform routine takes over from one that is gone.
    void Show(TRoutineRegistry& routines);

private:
    Ui::TMainForm& ui_;
    // Per precision, the routines of its radio group's items, in item order.
    std::vector<TRoutine> routines_[PrecisionTable.size()];
};
