/*
 * Works out the places of three stacked groups and the button under them from the groups' item
 * counts. One row step is chosen first, so that the added rows fit above the button if they can.
 * Then the groups are stacked from the top, and the button moves only when they still reach it.
 */
#include "RadioColumn.h"

#include <algorithm>

TRadioColumn LayOutRadioColumn(const TRadioColumn& form, const std::array<int, 3>& counts, TRadioRows rows)
{
    constexpr int FormItems = 4;
    if (counts == std::array<int, 3>{FormItems, FormItems, FormItems})
        return form;

    // The form's own spacing: between the groups, and the first gap again
    // above the Close button.
    const int gaps[2] = {form.Groups[1].top() - form.Groups[0].bottom() - 1,
                         form.Groups[2].top() - form.Groups[1].bottom() - 1};
    int added = 0;
    int formHeights = 0;
    for (int i = 0; i < 3; ++i) {
        added += std::max(0, counts[i] - FormItems);
        formHeights += form.Groups[i].height();
    }
    int step = rows.Step;
    if (added > 0) {
        const int room = form.Close.top() - gaps[0] - form.Groups[0].top() - gaps[0] - gaps[1] - formHeights;
        // The division rounds down: 50 pixels for 3 added rows give a step of 16. Negative room
        // ends at the least step.
        step = std::clamp(room / added, std::min(rows.Least, rows.Step), rows.Step);
    }

    TRadioColumn column = form;
    int top = form.Groups[0].top();
    for (int i = 0; i < 3; ++i) {
        const int count = counts[i];
        // Fewer items than the form's four keep the form's spacing.
        const int height = form.Groups[i].height() + (count - FormItems) * (count > FormItems ? step : rows.Step);
        column.Groups[i] = QRect(form.Groups[i].left(), top, form.Groups[i].width(), std::max(height, 0));
        top += column.Groups[i].height() + (i < 2 ? gaps[i] : 0);
    }
    const int below = column.Groups[2].bottom() + 1 + gaps[0];
    if (below > form.Close.top())
        column.Close.moveTop(below);
    return column;
}
