#pragma once
// The tool bar's icons: the desktop's icon theme where it has them, and
// drawn here otherwise, so they show on a machine without any theme.
#include <QColor>
#include <QIcon>

class QToolButton;
class QWidget;

QIcon SaveReportIcon();
QIcon PrintReportIcon();
QIcon CopyChartIcon();
QIcon AboutIcon();
// Always drawn: no theme has an icon that means it.
QIcon RoutinesIcon();

// A tool button beyond the form file's, after the right-most button on the
// panel at the bar's spacing of 32 pixels, and made like the form's: raised
// under the pointer, the tip as its accessible name, never taking the focus.
QToolButton* AppendToolButton(QWidget* panel, const QString& objectName, const QString& tip, const QIcon& icon);

// The pen of a drawn icon's outlines: `onLight` on a light tool bar, the
// palette's button text where the tool bar is dark (a dark desktop theme).
QColor IconInk(const QColor& onLight);

// The program's icon as the desktop has it installed, under the desktop
// entry's name; drawn (ProgramIconPixmap) where it is not installed.
QIcon ProgramIcon();

// The About dialog's picture: a tilted microchip with yellow pins.
QPixmap ProgramIconPixmap(int size);
