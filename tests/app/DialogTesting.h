#pragma once
// What a window test does about the dialogs' desktop manners: their kept
// places and folders go to a settings file of the test's own, new for each
// test function (so no test sees another's, nor the user's), and the
// questions asked before work is lost are recorded and answered by the test
// instead of a message box that nobody would close.
#include "DialogPlace.h"

#include <QStringList>
#include <QTemporaryDir>

class TDialogTesting {
public:
    TDialogTesting()
    {
        SetDialogSettingsFile(folder_.filePath(QStringLiteral("settings.ini")));
        SetLossQuestion([this](QWidget*, const QString& question) {
            Questions << question;
            return Answer;
        });
    }
    ~TDialogTesting()
    {
        SetLossQuestion({});
        SetDialogSettingsFile({});
    }
    TDialogTesting(const TDialogTesting&) = delete;
    TDialogTesting& operator=(const TDialogTesting&) = delete;

    // The questions asked so far, and the answer each gets.
    QStringList Questions;
    bool Answer = true;

private:
    QTemporaryDir folder_;
};
