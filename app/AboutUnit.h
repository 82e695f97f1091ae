#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The About dialog: created hidden with the main window, which owns it,
// and shown modally by the tool bar's about button.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);
};
