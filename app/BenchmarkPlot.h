#pragma once
// The picture of a statistics benchmark: one panel per mode, a line per
// row, grouped by precision, every repetition's time per call as a point
// (spread across the line, so that equal times stay apart) and the median
// and min-max as a box behind them; a failed row has "failed" on its line
// instead. The same for --benchmark --plot and for the Statistics dialog.
#include "PlotFile.h"

#include "statistics/BenchmarkReport.h"
#include "statistics/BenchmarkReporters.h"

#include <QSize>

#include <memory>
#include <string>

class QCustomPlot;

// Empties the plot and draws the report on it.
void DrawBenchmarkPlot(QCustomPlot& plot, const TBenchmarkReport& report);

// The size a file of the picture gets: wide enough for two panels, and a
// line of text per row.
QSize BenchmarkPlotSize(const TBenchmarkReport& report);

// Where the point of repetition `index` lies across its row's line, in
// [-0.25, 0.25) of the line's height, the first on the line itself: spread
// by golden-ratio steps, which keep any number of points apart, rather than
// at random, so that the same figures give the same picture.
double RepetitionOffset(int index);

// --benchmark --plot as a reporter: the picture in the format the file's
// name asks for (which raises when it names none), drawn at the end.
std::unique_ptr<TBenchmarkReporter> BenchmarkPlotReporter(const std::string& file);
