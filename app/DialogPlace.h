#pragma once
// What the window's dialogs share as desktop windows: where they open (beside
// the main window where the screen has room, never over its tool bar), the
// size and place the user gave them last (kept between runs in the
// program's settings), and the question a close asks while work would be
// lost.
#include <QRect>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Where a dialog of `size` opens, next to a main window whose frame is
// `main` and whose tool bar ends at `toolBarBottom` (screen coordinates),
// on a screen whose free area is `available`: to the right of the window,
// or to its left, where it fits whole; otherwise below the tool bar, made
// smaller as far as the screen asks.
QRect PlaceBeside(const QRect& main, int toolBarBottom, QSize size, const QRect& available);

// Has `dialog` open where it was last closed (its geometry kept under
// `key`), or, the first time, beside its parent at `size` (shrunk to the
// screen's free area); its geometry is kept again whenever it is hidden.
// Call once, after the dialog's layout is made.
void KeepDialogPlace(QDialog* dialog, const QString& key, QSize size);

// The widget a dialog lays its controls out on: inside a scroll area
// without a frame that fills the dialog, so that on a screen too small for
// the layout the dialog still fits and its content scrolls.
QWidget* ScrollingContent(QDialog* dialog);
// The dialog's least size: its content's, within the free area of its
// screen (or `available`) and three quarters of its height. Call when the content's layout is made, before
// sizing the dialog.
void FitContentToScreen(QDialog* dialog, const QRect& available = {});

// The settings file the places are kept in; empty: the program's own
// settings (the program's id as organisation). Tests give a file of theirs.
void SetDialogSettingsFile(const QString& fileName);

// The folder a dialog's Open or Save last used, kept under `key`; `fallback`
// when none is kept or it is gone.
QString KeptFolder(const QString& key, const QString& fallback);
void KeepFolder(const QString& key, const QString& fileName);

// Asks a yes-or-no question before work is lost; true for yes. A message
// box unless a test gives its own answer (none: the box again).
using TLossQuestion = std::function<bool(QWidget* parent, const QString& question)>;
bool AskBeforeLoss(QWidget* parent, const QString& question);
void SetLossQuestion(TLossQuestion question);
