#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The About dialog: created hidden at start-up, shown modally by the tool
// bar's about button.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);
};

extern TAboutForm* AboutForm;
