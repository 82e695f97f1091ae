// Measurements beside the window: the guards a dialog holds while its
// threads run, and the main window's timed commands disabled with a tip
// that says why while the Accuracy dialog's check runs, given back their own
// tips however the check ends.
#include "AccuracyDialog.h"
#include "ApplicationSetup.h"
#include "BackgroundMeasurements.h"
#include "DialogTesting.h"
#include "FormControls.h"
#include "MainUnit.h"

#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"
#include "variants/RoutineRegistry.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// A few seconds of work: every precision, small sets.
accuracy::TAccuracyOptions SmallRun()
{
    accuracy::TAccuracyOptions options;
    options.SingleRange = {accuracy::SinglePositiveCount - 20000, 40000};
    options.Samples = 500;
    return options;
}

// A Double routine that fails the check's thread the first time it is
// called.
long double Failing(double) { throw std::runtime_error("planted failure"); }

const char* const TimedButtons[] = {"RunSingleButton", "RunDoubleButton", "RunExtendedButton", "BenchmarkAllButton",
                                    "ValidateAllButton"};
// Untimed: they stay as they are.
const char* const OtherButtons[] = {"ValidateSinglePrecisionButton", "ValidateDoublePrecisionButton",
                                    "ValidateExtendedPrecisionButton", "CloseBitBtn"};

const QString AccuracyReason =
    QStringLiteral("Disabled while the accuracy check runs on every processor: its load would slow the timing");

constexpr int RunTimeoutMs = 60000;

}  // namespace

class BackgroundMeasurementsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void heldUntilTheLastGuardGoes();
    void guardLetGoOnAnotherThreadIsHeardOnThisOne();
    void timedCommandsDisabledWhileTheAccuracyCheckRuns_data();
    void timedCommandsDisabledWhileTheAccuracyCheckRuns();

private:
    std::unique_ptr<TDialogTesting> dialogs_;
};

void BackgroundMeasurementsTest::init() { dialogs_ = std::make_unique<TDialogTesting>(); }

void BackgroundMeasurementsTest::cleanup() { dialogs_.reset(); }

void BackgroundMeasurementsTest::heldUntilTheLastGuardGoes()
{
    TBackgroundMeasurements measurements;
    QSignalSpy changed(&measurements, &TBackgroundMeasurements::Changed);
    QVERIFY(!measurements.Running());
    QCOMPARE(measurements.Reason(), QString());

    TBackgroundMeasurements::TGuard first = measurements.Hold(QStringLiteral("the first runs"));
    QVERIFY(first.Held());
    QVERIFY(measurements.Running());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(measurements.Reason(), QStringLiteral("Disabled while the first runs: its load would slow the timing"));
    {
        TBackgroundMeasurements::TGuard second = measurements.Hold(QStringLiteral("the second runs"));
        TBackgroundMeasurements::TGuard same = measurements.Hold(QStringLiteral("the first runs"));
        QCOMPARE(measurements.Reason(),
                 QStringLiteral("Disabled while the first runs and the second runs: their load would slow the timing"));
        // Moved, a guard still holds once; the one moved from holds nothing.
        TBackgroundMeasurements::TGuard moved = std::move(second);
        QVERIFY(moved.Held());
        QVERIFY(!second.Held());  // NOLINT(bugprone-use-after-move): the state after a move is the point
        second.Release();
        QCOMPARE(changed.count(), 3);
        QVERIFY(measurements.Running());
    }
    // The two of the block went with it; the first still holds.
    QCOMPARE(changed.count(), 5);
    QVERIFY(measurements.Running());
    QCOMPARE(measurements.Reason(), QStringLiteral("Disabled while the first runs: its load would slow the timing"));

    // A guard assigned over a holding one lets that one go.
    first = measurements.Hold(QStringLiteral("the third runs"));
    QCOMPARE(changed.count(), 7);
    QCOMPARE(measurements.Reason(), QStringLiteral("Disabled while the third runs: its load would slow the timing"));
    first.Release();
    QVERIFY(!first.Held());
    QVERIFY(!measurements.Running());
    QCOMPARE(measurements.Reason(), QString());
    QCOMPARE(changed.count(), 8);
    first.Release();
    QCOMPARE(changed.count(), 8);
}

void BackgroundMeasurementsTest::guardLetGoOnAnotherThreadIsHeardOnThisOne()
{
    TBackgroundMeasurements measurements;
    QSignalSpy changed(&measurements, &TBackgroundMeasurements::Changed);
    Qt::HANDLE heardOn = nullptr;
    connect(
        &measurements, &TBackgroundMeasurements::Changed, this, [&] { heardOn = QThread::currentThreadId(); },
        Qt::DirectConnection);
    std::thread worker([guard = measurements.Hold(QStringLiteral("a worker runs"))] {});
    worker.join();
    // Let go as the worker ended, heard here through the event loop.
    QVERIFY(!measurements.Running());
    QCOMPARE(changed.count(), 1);
    QVERIFY(changed.wait(5000));
    QCOMPARE(heardOn, QThread::currentThreadId());
}

void BackgroundMeasurementsTest::timedCommandsDisabledWhileTheAccuracyCheckRuns_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("status");
    QTest::newRow("done") << "done"
                          << "Done in ";
    QTest::newRow("cancelled") << "cancel"
                               << "Cancelled after ";
    QTest::newRow("closed") << "close"
                            << "Cancelled";
    QTest::newRow("failed") << "fail"
                            << "Stopped after ";
}

void BackgroundMeasurementsTest::timedCommandsDisabledWhileTheAccuracyCheckRuns()
{
    QFETCH(QString, end);
    QFETCH(QString, status);

    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A tip of its own, which must come back.
    Control<QPushButton>(&form, "RunDoubleButton")->setToolTip(QStringLiteral("Times the Double routine"));
    QStringList tips;
    for (const char* name : TimedButtons) {
        QVERIFY(Control<QPushButton>(&form, name)->isEnabled());
        tips << Control<QPushButton>(&form, name)->toolTip();
    }

    const TRoutineRegistry failing(
        std::vector<TRoutine>{{"Failing", TRoutineKind::Sequence, "failing.s", X87Callable(Failing), nullptr}});
    // The whole measurement (minutes) where the test ends it, small sets
    // where it ends by itself.
    const bool endedHere = end == "cancel" || end == "close";
    TAccuracyDialog dialog(&form, endedHere ? accuracy::TAccuracyOptions{} : SmallRun(),
                           end == "fail" ? failing : ArcCosRoutines());
    dialog.show();
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    dialog.Start();
    QVERIFY(dialog.IsRunning());
    for (const char* name : TimedButtons) {
        auto* button = Control<QPushButton>(&form, name);
        QVERIFY2(!button->isEnabled(), name);
        QCOMPARE(button->toolTip(), AccuracyReason);
    }
    for (const char* name : OtherButtons)
        QVERIFY2(Control<QPushButton>(&form, name)->isEnabled(), name);
    // The tip shows on the disabled button.
    auto* benchmarkAll = Control<QPushButton>(&form, "BenchmarkAllButton");
    const QPoint inside = benchmarkAll->rect().center();
    QHelpEvent help(QEvent::ToolTip, inside, benchmarkAll->mapToGlobal(inside));
    QApplication::sendEvent(benchmarkAll, &help);
    QTRY_COMPARE(QToolTip::text(), AccuracyReason);
    QToolTip::hideText();

    if (end == "cancel") {
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        QVERIFY(finished.wait(RunTimeoutMs));
    } else if (end == "close") {
        dialog.close();
        QCOMPARE(finished.count(), 1);
    } else {
        QVERIFY(finished.wait(RunTimeoutMs));
    }
    QVERIFY(!dialog.IsRunning());
    QVERIFY2(dialog.StatusLabel()->text().startsWith(status), qPrintable(dialog.StatusLabel()->text()));

    QTRY_VERIFY(Control<QPushButton>(&form, "BenchmarkAllButton")->isEnabled());
    for (int i = 0; i < static_cast<int>(std::size(TimedButtons)); ++i) {
        auto* button = Control<QPushButton>(&form, TimedButtons[i]);
        QVERIFY2(button->isEnabled(), TimedButtons[i]);
        QCOMPARE(button->toolTip(), tips[i]);
    }
    QVERIFY(!BackgroundMeasurements().Running());
}

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    InitializeKestrionCPUID();
    QApplication application(argc, argv);
    SetupApplication();
    BackgroundMeasurementsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BackgroundMeasurementsTest.moc"
