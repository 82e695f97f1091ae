#pragma once
// The picture of the accuracy rows' error profiles: for each precision a
// band of three panels sharing one logarithmic axis of the error in ulps
// (0.5 ulp marked), one line per routine and a legend: in the middle the
// 1,024 bins equal in x over [-1, 1]; at the sides the bins near -1 and +1
// on a logarithmic axis of the distance from the end (1 + x and 1 - x), so
// that a routine that loses digits next to an end shows its peak there.
#include "accuracy/AccuracyRow.h"

#include <QSize>

#include <vector>

class QCustomPlot;

// Replaces what the plot shows by the profiles of the rows that have one,
// in the rows' order, a band per precision in the order they come; a failed
// row is left out.
void DrawErrorProfiles(QCustomPlot& plot, const std::vector<accuracy::TAccuracyRow>& rows);

// The precisions the rows' profiles cover: how many bands the picture has.
int ErrorProfileBands(const std::vector<accuracy::TAccuracyRow>& rows);

// The size a picture of that many bands is written at.
QSize ErrorProfilePictureSize(int bands);

// The least height a chart of that many bands is shown at, each band with
// its title, its legend row and panels tall enough to read; a dialog below
// it scrolls rather than squeezing the bands.
int ErrorProfileMinimumHeight(int bands);
