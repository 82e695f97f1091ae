#pragma once
// The dialogs' charts in the desktop's colours. The drawing functions
// (ErrorProfilePlot, BenchmarkPlot) draw the picture files' black on white;
// on a dark palette the chart shown is turned dark after it is drawn: the
// backgrounds, the axes, the texts and the legends in the palette's colours,
// and each line or box too dark for the background lightened, its hue kept.
// A light palette leaves the chart as drawn, and the files are drawn on a
// plot of their own, never themed.
class QColor;
class QCustomPlot;
class QPalette;

// Whether the palette shows light text on a dark base.
bool IsDarkPalette(const QPalette& palette);

// The chart themed after the palette as above; call after each drawing.
void ThemePlot(QCustomPlot& plot, const QPalette& palette);

// A colour of a line drawn for a white background, as readable on `base`.
QColor ReadableOn(const QColor& color, const QColor& base);
