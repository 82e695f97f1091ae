#pragma once
// The column of the three radio groups on the right of the window, and the
// Close button below it. The form file places the groups for four items
// each; a group that lists routines added from outside grows by a row per
// routine, the groups below it move down, and the column keeps clear of the
// Close button: the rows grow narrower down to a radio button's own height,
// and only beyond that does the Close button move below the column.
#include <QRect>

#include <array>

struct TRadioColumn {
    std::array<QRect, 3> Groups;  // Single, Double, Extended
    QRect Close;
};

struct TRadioRows {
    int Step = 21;   // a row's height in the form's groups of four
    int Least = 16;  // the least height a row may shrink to
};

// Where everything goes for these numbers of items in the groups, given the
// form's places: exactly those when every group holds four.
TRadioColumn LayOutRadioColumn(const TRadioColumn& form, const std::array<int, 3>& counts, TRadioRows rows);
