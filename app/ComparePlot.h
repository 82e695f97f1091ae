#pragma once
// The picture of --compare: a line per row, and on it each file's figure
// (a benchmark's median time per call, an accuracy row's largest error in
// ulps on a logarithmic axis) as a point of that file's colour and shape;
// a row missing or failed in a file has no point of it.
#include "PlotFile.h"

#include "compare/CompareReporters.h"

#include <QSize>

#include <memory>
#include <string>

class QCustomPlot;

// Empties the plot and draws the comparison on it.
void DrawComparePlot(QCustomPlot& plot, const compare::TComparison& comparison);

// A line of text per row, and the legend's lines.
QSize ComparePlotSize(const compare::TComparison& comparison);

// --compare --plot as a reporter: the picture in the format the file's
// name asks for, drawn offscreen at the end.
std::unique_ptr<compare::TCompareReporter> ComparePlotReporter(const std::string& file);
