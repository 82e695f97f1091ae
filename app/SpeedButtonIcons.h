#pragma once
// The tool bar's four icons: the desktop's icon theme where it has them, and
// drawn here otherwise, so they show on a machine without any theme.
#include <QIcon>

QIcon SaveReportIcon();
QIcon PrintReportIcon();
QIcon CopyChartIcon();
QIcon AboutIcon();

// The About dialog's picture: a tilted microchip with yellow pins.
QPixmap ProgramIconPixmap(int size);
