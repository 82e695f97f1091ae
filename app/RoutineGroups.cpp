#include "RoutineGroups.h"

#include "ProgramText.h"
#include "RadioGroup.h"
#include "ui_MainForm.h"

#include <utility>

RadioGroup* TRoutineGroups::GroupOf(TPrecision precision) const
{
    switch (precision) {
    case TPrecision::Single:
        return ui_.FunctionSelectionSingleRadioGroup;
    case TPrecision::Double:
        return ui_.FunctionSelectionDoubleRadioGroup;
    case TPrecision::Extended:
        break;
    }
    return ui_.FunctionSelectionExtendedRadioGroup;
}

std::string TRoutineGroups::SelectedVariantName(TPrecision precision) const
{
    return ToBytes(GroupOf(precision)->selectedItemText());
}

const TRoutine& TRoutineGroups::SelectedRoutine(TPrecision precision) const
{
    const std::vector<TRoutine>& routines = routines_[static_cast<int>(precision)];
    const int index = GroupOf(precision)->itemIndex();
    return routines.at(index >= 0 && index < static_cast<int>(routines.size()) ? index : 0);
}

// Each group lists its precision's four built-in variants and then the
// routines from outside of its precision, the first (the platform routine)
// selected at the start.
void TRoutineGroups::Show(TRoutineRegistry& registry)
{
    for (const TPrecisionEntry& entry : PrecisionTable) {
        const TPrecision precision = entry.Precision;
        std::vector<TRoutine>& routines = routines_[static_cast<int>(precision)];
        RadioGroup* group = GroupOf(precision);
        // The selected item by its name, which is its precision's alone,
        // not by a place that an item taken out before it moves.
        const int selected = group->itemIndex();
        const std::string selectedName =
            selected >= 0 && selected < static_cast<int>(routines.size()) ? routines[selected].Name : std::string();

        routines = registry.BuiltIns(precision);
        const std::size_t builtIns = routines.size();
        for (TRoutine& routine : registry.Added(precision))
            routines.push_back(std::move(routine));
        QStringList items;
        int index = 0;
        for (std::size_t i = 0; i < routines.size(); ++i) {
            items << FromBytes(routines[i].Name);
            if (!selectedName.empty() && routines[i].Name == selectedName)
                index = static_cast<int>(i);
        }
        group->setItems(items);
        // A name too long for the group is read whole in the tip, with where
        // the routine came from.
        for (std::size_t i = builtIns; i < routines.size(); ++i) {
            std::string tip = routines[i].Name + ": " + RoutineKindWord(routines[i].Kind);
            if (!routines[i].Source.empty())
                tip += " " + routines[i].Source;
            group->button(static_cast<int>(i))->setToolTip(FromBytes(tip));
        }
        group->setItemIndex(index);
    }
}
