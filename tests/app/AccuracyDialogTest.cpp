// The Accuracy dialog on the offscreen platform: rows as the run gives
// them, Copy, Cancel, closing, and the tool button that opens it beside a
// main window that stays usable.
#include "AccuracyDialog.h"
#include "ApplicationSetup.h"
#include "MainUnit.h"

#include "accuracy/AccuracyText.h"
#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// A few seconds of work: every precision, small sets.
accuracy::TAccuracyOptions SmallRun()
{
    accuracy::TAccuracyOptions options;
    options.SingleRange = {accuracy::SinglePositiveCount - 20000, 40000};
    options.Samples = 500;
    return options;
}

constexpr int RunTimeoutMs = 60000;

}  // namespace

class AccuracyDialogTest : public QObject {
    Q_OBJECT

private slots:
    void rowsShownAsTheRunGivesThemAndCopied();
    void cancelStopsTheRun();
    void closingCancels();
    void toolButtonOpensTheDialogBesideAUsableWindow();
};

void AccuracyDialogTest::rowsShownAsTheRunGivesThemAndCopied()
{
    const accuracy::TAccuracyOptions options = SmallRun();
    const std::vector<accuracy::TAccuracyRow> expected = accuracy::RunAccuracy(options, {});
    QCOMPARE(expected.size(), std::size_t(15));

    TAccuracyDialog dialog(nullptr, options);
    dialog.show();
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    // Whether the run still went on when each row appeared.
    QList<bool> runningAtRow;
    connect(dialog.Table()->model(), &QAbstractItemModel::rowsInserted, this,
            [&] { runningAtRow << dialog.IsRunning(); });
    dialog.Start();
    QVERIFY(dialog.IsRunning());
    QVERIFY(finished.wait(RunTimeoutMs));
    QVERIFY(!dialog.IsRunning());

    QCOMPARE(runningAtRow.size(), 15);
    QVERIFY(runningAtRow.front());
    QTableWidget* table = dialog.Table();
    QCOMPARE(table->rowCount(), 15);
    QCOMPARE(table->columnCount(), static_cast<int>(accuracy::AccuracyColumns().size()));
    for (int r = 0; r < 15; ++r) {
        const std::vector<std::string> cells = accuracy::AccuracyCells(expected[r]);
        for (int c = 0; c < table->columnCount(); ++c)
            QCOMPARE(table->item(r, c)->text(), QString::fromStdString(cells[c]));
    }
    QCOMPARE(dialog.ProgressBar()->value(), dialog.ProgressBar()->maximum());
    QVERIFY2(dialog.StatusLabel()->text().startsWith("Done in "), qPrintable(dialog.StatusLabel()->text()));
    QVERIFY(!dialog.CancelButton()->isEnabled());

    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(dialog.CopyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(accuracy::AccuracyTableText(expected)));
}

void AccuracyDialogTest::cancelStopsTheRun()
{
    TAccuracyDialog dialog;  // the whole measurement: minutes
    dialog.show();
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    dialog.Start();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.ProgressBar()->value() > 0 || !dialog.StatusLabel()->text().isEmpty(), 5000);
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    QVERIFY(finished.wait(20000));
    QVERIFY(!dialog.IsRunning());
    QVERIFY2(dialog.StatusLabel()->text().startsWith("Cancelled"), qPrintable(dialog.StatusLabel()->text()));
    QCOMPARE(dialog.Table()->rowCount(), 0);
    QVERIFY(dialog.ProgressBar()->value() < dialog.ProgressBar()->maximum() / 10);
}

void AccuracyDialogTest::closingCancels()
{
    TAccuracyDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    dialog.Start();
    QTest::qWait(200);
    dialog.close();
    // Nothing runs on once the dialog is closed.
    QVERIFY(!dialog.IsRunning());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.Table()->rowCount(), 0);
}

void AccuracyDialogTest::toolButtonOpensTheDialogBesideAUsableWindow()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* button = form.findChild<QToolButton*>("AccuracySpeedButton");
    QVERIFY(button != nullptr);
    QCOMPARE(button->toolTip(), QStringLiteral("Accuracy"));
    // The fifth button, after About's at 112.
    QCOMPARE(button->geometry(), QRect(144, 8, 23, 22));
    QVERIFY(!button->icon().isNull());

    QTest::mouseClick(button, Qt::LeftButton);
    auto* dialog = form.findChild<TAccuracyDialog*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->IsRunning());
    // The window goes on working meanwhile: its event loop runs, its
    // controls take input.
    QVERIFY(form.isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->ProgressBar()->value() > 0, 20000);
    QVERIFY(dialog->IsRunning());

    // A second click shows the same dialog.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(form.findChildren<TAccuracyDialog*>().size(), 1);
    dialog->close();
    QVERIFY(!dialog->IsRunning());
}

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    InitializeKestrionCPUID();
    QApplication application(argc, argv);
    SetupApplication();
    AccuracyDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AccuracyDialogTest.moc"
