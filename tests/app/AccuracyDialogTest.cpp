// The Accuracy dialog on the offscreen platform: its choosers deciding
// what is run, rows and profiles as the run gives them, a failed row, Copy
// and Save picture, the time left, Cancel, closing, the table's numbers
// under a decimal-comma locale, and the tool button that opens it beside a
// main window that stays usable.
#include "AccuracyDialog.h"
#include "ApplicationSetup.h"
#include "DialogTesting.h"
#include "ErrorProfilePlot.h"
#include "MainUnit.h"
#include "PlotTheme.h"

#include "accuracy/AccuracyText.h"
#include "cpu/KestrionCPUID.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

#include <memory>
#include <qcustomplot.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <set>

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

// The name of each row of the list whose box is ticked.
std::set<QString> CheckedRows(const QListWidget* list)
{
    std::set<QString> names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            names.insert(list->item(i)->data(Qt::UserRole).toString());
    return names;
}

void Check(QListWidget* list, const std::set<QString>& names)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(names.count(list->item(i)->data(Qt::UserRole).toString()) ? Qt::Checked
                                                                                               : Qt::Unchecked);
}

// A routine from outside: the C library's acos under a name of its own.
double OutsideAcos(double x) { return std::acos(x); }

}  // namespace

class AccuracyDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsShownAsTheRunGivesThemAndCopied();
    void choosersDecideWhatIsRun();
    void roundingModesChosenByTheirBoxes();
    void failedRowInRedWithItsMessage();
    void tableNumbersWithAPointUnderADecimalComma();
    void cancelStopsTheRun();
    void closingCancels();
    void toolButtonOpensTheDialogBesideAUsableWindow();
    void escapeDuringARunAsksAndKeepsThePreviousRows();
    void placeIsKeptAcrossACloseAndReopen();
    void dialogsOpenBesideTheWindowWhereTheScreenHasRoom();
    void dialogScrollsOnAScreenTooSmallForIt();
    void darkPaletteGivesADarkChartAndLightIcons();

private:
    std::unique_ptr<TDialogTesting> dialogs_;
};

void AccuracyDialogTest::init() { dialogs_ = std::make_unique<TDialogTesting>(); }

void AccuracyDialogTest::cleanup() { dialogs_.reset(); }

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
    // The profiles as the rows came, the Chart tab beside the Table tab.
    QCOMPARE(dialog.Tabs()->count(), 2);
    QCOMPARE(dialog.Tabs()->tabText(1), QStringLiteral("C&hart"));
    QCOMPARE(dialog.Chart()->graphCount(), 45);
    for (std::size_t r = 0; r < expected.size(); ++r)
        QCOMPARE(dialog.Rows()[r].Profile.MaxUlps, expected[r].Profile.MaxUlps);
    QVERIFY(!dialog.CancelButton()->isEnabled());

    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(dialog.CopyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(accuracy::AccuracyTableText(expected)));
}

void AccuracyDialogTest::choosersDecideWhatIsRun()
{
    TRoutineRegistry routines = ArcCosRoutines();
    routines.Add(
        {"MyAcos", TRoutineKind::LibraryFunction, "libtest.so:MyAcos", CCallable<double>(OutsideAcos), nullptr});
    accuracy::TAccuracyOptions options = SmallRun();
    TAccuracyDialog dialog(nullptr, options, routines);
    dialog.show();
    // Nothing runs before Start, and every routine of the registry is
    // listed once by name, chosen, with its precisions.
    QVERIFY(!dialog.IsRunning());
    QListWidget* list = dialog.RowList();
    QCOMPARE(list->count(), 8);  // the four variants, the C library's three, MyAcos
    QCOMPARE(CheckedRows(list).size(), std::size_t(8));
    QCOMPARE(list->item(0)->text(), QStringLiteral("ArcCos_RTL_IA32_1  (Single, Double, Extended)"));
    QCOMPARE(list->item(5)->text(), QStringLiteral("acos (C library)  (Double)"));
    QCOMPARE(list->item(7)->text(), QStringLiteral("MyAcos  (Double)"));

    // Double and Extended only, 300 random arguments, two rows: a built-in
    // and the routine from outside; Extended has none of them but HRB.
    dialog.PrecisionBox(TPrecision::Single)->setChecked(false);
    dialog.SamplesBox()->setValue(300);
    Check(list, {"ArcCos_HRB_IA32_1", "MyAcos"});
    QCOMPARE(dialog.ExpectedRows(), 3);
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    QVERIFY(dialog.IsRunning());
    // The choosers wait while it runs.
    QVERIFY(!dialog.StartButton()->isEnabled());
    QVERIFY(!dialog.RowList()->isEnabled());
    QVERIFY(finished.wait(RunTimeoutMs));

    accuracy::TAccuracyOptions same = options;
    same.Precisions.Set(TPrecision::Single, false);
    same.Samples = 300;
    same.Routines = &routines;
    same.Keep = [](const std::string& name) { return name == "ArcCos_HRB_IA32_1" || name == "MyAcos"; };
    const std::vector<accuracy::TAccuracyRow> expected = accuracy::RunAccuracy(same, {});
    QCOMPARE(expected.size(), std::size_t(3));
    QCOMPARE(dialog.Rows().size(), expected.size());
    QCOMPARE(dialog.Table()->rowCount(), 3);
    for (std::size_t r = 0; r < expected.size(); ++r) {
        QCOMPARE(dialog.Rows()[r].Routine, expected[r].Routine);
        QCOMPARE(dialog.Rows()[r].Precision, expected[r].Precision);
        QCOMPARE(dialog.Rows()[r].Arguments, expected[r].Arguments);
        QCOMPARE(dialog.Table()->item(static_cast<int>(r), 0)->text(), QString::fromStdString(expected[r].Routine));
    }
    QCOMPARE(dialog.Rows()[1].Routine, std::string("MyAcos"));
    QVERIFY(dialog.StartButton()->isEnabled());

    // The chart: a line in x and one near each end for every row, a band
    // for each of the two precisions.
    QCOMPARE(dialog.Chart()->graphCount(), 9);
    QCOMPARE(dialog.Chart()->axisRects().size(), 6);

    // A new routine in the registry shows up chosen; the others keep theirs.
    routines.Add(
        {"MyAcos2", TRoutineKind::LibraryFunction, "libtest.so:MyAcos2", CCallable<double>(OutsideAcos), nullptr});
    dialog.RefreshRows();
    QCOMPARE(CheckedRows(list), (std::set<QString>{"ArcCos_HRB_IA32_1", "MyAcos", "MyAcos2"}));

    // The picture in each format the name asks for: PNG's and PDF's magic,
    // an SVG that parses with the routines' names in it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const struct {
        const char* Name;
        QByteArray Magic;
    } pictures[] = {{"p.png", "\x89PNG\r\n\x1a\n"}, {"p.pdf", "%PDF-"}, {"p.svg", ""}};
    for (const auto& picture : pictures) {
        QString error;
        const QString path = dir.filePath(picture.Name);
        QVERIFY2(dialog.SavePicture(path, error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (!picture.Magic.isEmpty()) {
            QVERIFY2(bytes.startsWith(picture.Magic), picture.Name);
        } else {
            QXmlStreamReader svg(bytes);
            QString root;
            while (!svg.atEnd())
                if (svg.readNext() == QXmlStreamReader::StartElement && root.isEmpty())
                    root = svg.name().toString();
            QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
            QCOMPARE(root, QStringLiteral("svg"));
            QVERIFY(bytes.contains("MyAcos"));
        }
    }
    QString error;
    QVERIFY(!dialog.SavePicture(dir.filePath("p.bmp"), error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("p.bmp")));
}

// A routine from outside whose check fails elsewhere: its row in red, the
// message over each of its cells and below the copied table, no profile of
// it on the chart, and the status that says so; the other row as ever.
// Nearest alone is checked at first; with down and up checked the run has
// a block of rows per mode, each row naming its mode and its wrong-side
// count in columns of their own, the rows those of the same options run
// without the dialog.
void AccuracyDialogTest::roundingModesChosenByTheirBoxes()
{
    accuracy::TAccuracyOptions options = SmallRun();
    options.Precisions = TPrecisionSet::Only(TPrecision::Double);
    options.Samples = 200;
    TAccuracyDialog dialog(nullptr, options);
    dialog.show();
    for (const accuracy::TRoundingEntry& entry : accuracy::RoundingTable)
        QCOMPARE(dialog.RoundingBox(entry.Rounding)->isChecked(), entry.Rounding == accuracy::TRounding::Nearest);
    const int plainColumns = dialog.Table()->columnCount();
    QCOMPARE(plainColumns, static_cast<int>(accuracy::AccuracyColumns().size()));

    dialog.RoundingBox(accuracy::TRounding::Nearest)->setChecked(false);
    dialog.RoundingBox(accuracy::TRounding::Down)->setChecked(true);
    dialog.RoundingBox(accuracy::TRounding::Up)->setChecked(true);
    QCOMPARE(dialog.ExpectedRows(), 10);
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    QVERIFY(!dialog.RoundingBox(accuracy::TRounding::Zero)->isEnabled());
    QVERIFY(finished.wait(RunTimeoutMs));
    QVERIFY(dialog.RoundingBox(accuracy::TRounding::Zero)->isEnabled());

    options.Roundings = {accuracy::TRounding::Down, accuracy::TRounding::Up};
    const std::vector<accuracy::TAccuracyRow> expected = accuracy::RunAccuracy(options, {});
    QCOMPARE(dialog.Rows().size(), expected.size());
    QTableWidget* table = dialog.Table();
    QCOMPARE(table->columnCount(), plainColumns + 2);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Rounding"));
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const int row = static_cast<int>(r);
        QCOMPARE(dialog.Rows()[r].Rounding, expected[r].Rounding);
        QCOMPARE(dialog.Rows()[r].NotCorrectlyRounded, expected[r].NotCorrectlyRounded);
        QCOMPARE(dialog.Rows()[r].WrongSide, expected[r].WrongSide);
        QCOMPARE(table->item(row, 2)->text(), QString(accuracy::RoundingName(expected[r].Rounding)));
        QCOMPARE(table->item(row, 8)->text(), QString::number(expected[r].WrongSide));
    }
    QCOMPARE(dialog.Rows().front().Rounding, accuracy::TRounding::Down);
    QCOMPARE(dialog.Rows().back().Rounding, accuracy::TRounding::Up);
}

void AccuracyDialogTest::failedRowInRedWithItsMessage()
{
    TRoutineRegistry routines = ArcCosRoutines();
    routines.Add({"MyAcos", TRoutineKind::LibraryFunction, "libtest.so:MyAcos", CCallable<double>(OutsideAcos),
                  std::make_shared<TOutsideCode>()});
    const std::string message =
        "routine MyAcos (Double) failed in the accuracy check: its worker process made no "
        "progress within 10 s at x = 0.5";
    accuracy::TAccuracyOptions options = SmallRun();
    options.Precisions.Set(TPrecision::Single, false);
    options.Precisions.Set(TPrecision::Extended, false);
    options.Samples = 300;
    options.CheckOutside = [message](const TRoutine&, const accuracy::TOutsideCheck&) -> accuracy::TAccuracyRow {
        throw platform::ERoutineFailure(message);
    };
    TAccuracyDialog dialog(nullptr, options, routines);
    dialog.show();
    Check(dialog.RowList(), {"ArcCos_HRB_IA32_1", "MyAcos"});
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    dialog.Start();
    QVERIFY(finished.wait(RunTimeoutMs));

    QCOMPARE(dialog.Rows().size(), std::size_t(2));
    const accuracy::TAccuracyRow& failed = dialog.Rows()[1];
    QCOMPARE(failed.Error, message);
    QTableWidget* table = dialog.Table();
    QCOMPARE(table->rowCount(), 2);
    const std::vector<std::string> cells = accuracy::AccuracyCells(failed);
    for (int c = 0; c < table->columnCount(); ++c) {
        QCOMPARE(table->item(1, c)->text(), QString::fromStdString(cells[c]));
        QCOMPARE(table->item(1, c)->toolTip(), QString::fromStdString(message));
        QCOMPARE(table->item(1, c)->foreground().color(), QColor(200, 0, 0));
        // The row that ran keeps the table's own colour and no tooltip.
        QVERIFY(table->item(0, c)->toolTip().isEmpty());
        QCOMPARE(table->item(0, c)->foreground().style(), Qt::NoBrush);
    }
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("failed"));
    QVERIFY2(dialog.StatusLabel()->text().startsWith("Done in "), qPrintable(dialog.StatusLabel()->text()));
    QVERIFY2(dialog.StatusLabel()->text().contains("; 1 row failed"), qPrintable(dialog.StatusLabel()->text()));
    // Three lines of the one row that has a profile, in the one band.
    QCOMPARE(dialog.Chart()->graphCount(), 3);
    QCOMPARE(dialog.TableText(), QString::fromStdString(accuracy::AccuracyTableText(dialog.Rows()) +
                                                        "\nMyAcos (Double) failed: " + message + "\n"));
}

// The table's numbers as the command line prints them, with a point,
// under a locale that writes 0,5 (as the window's application sets the C
// library's locale from the user's): in the cells, in Copy and in the
// status line alike. The locale is made from the locales package's
// sources in a folder of the test's own.
void AccuracyDialogTest::tableNumbersWithAPointUnderADecimalComma()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("de_DE.UTF-8");
    const int made = QProcess::execute(QStringLiteral("localedef"),
                                       {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                        QStringLiteral("UTF-8"), dir.filePath(name)});
    if (made != 0 && made != 1)  // 1: made, with warnings
        QSKIP("localedef could not make de_DE.UTF-8 (the locales package is missing)");
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const QByteArray comma = probe;

    accuracy::TAccuracyOptions options = SmallRun();
    options.Precisions = TPrecisionSet::Only(TPrecision::Single);
    TAccuracyDialog dialog(nullptr, options);
    dialog.show();
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    dialog.Start();
    const bool ended = finished.wait(RunTimeoutMs);
    std::setlocale(LC_ALL, saved.c_str());
    qunsetenv("LOCPATH");
    QCOMPARE(comma, QByteArray("0,5"));
    QVERIFY(ended);
    QVERIFY(dialog.Table()->rowCount() > 0);
    const QString ulps = dialog.Table()->item(0, 3)->text();
    QCOMPARE(ulps, QStringLiteral("0.5000"));
    QVERIFY(!dialog.Table()->item(0, 5)->text().contains(','));
    QVERIFY(dialog.TableText().contains(QStringLiteral(" 0.5000 ")));
    QVERIFY2(dialog.StatusLabel()->text().contains('.'), qPrintable(dialog.StatusLabel()->text()));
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
    QCOMPARE(button->toolTip(), QStringLiteral("Accuracy (Ctrl+Shift+A)"));
    // The fifth button, after About's at 112.
    QCOMPARE(button->geometry(), QRect(144, 8, 23, 22));
    QVERIFY(!button->icon().isNull());

    QTest::mouseClick(button, Qt::LeftButton);
    auto* dialog = form.findChild<TAccuracyDialog*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    // It waits for the user's choice, then Start runs it.
    QVERIFY(!dialog->IsRunning());
    QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
    QVERIFY(dialog->IsRunning());
    // The window goes on working meanwhile: its event loop runs, its
    // controls take input.
    QVERIFY(form.isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->ProgressBar()->value() > 0, 20000);
    QVERIFY(dialog->IsRunning());

    // Not over the window's tool bar.
    const QRect toolBar(form.mapToGlobal(QPoint(0, 0)), QSize(form.width(), 41));
    QVERIFY(!dialog->frameGeometry().intersects(toolBar));

    // A second click shows the same dialog.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(form.findChildren<TAccuracyDialog*>().size(), 1);

    // Closing the window while the dialog measures asks first; a no keeps
    // both, and the run goes on.
    dialogs_->Answer = false;
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QVERIFY(dialog->IsRunning());
    QCOMPARE(dialogs_->Questions.size(), 1);
    QVERIFY2(dialogs_->Questions[0].contains(QStringLiteral("accuracy check is running")),
             qPrintable(dialogs_->Questions[0]));
    dialogs_->Answer = true;
    dialog->close();
    QVERIFY(!dialog->IsRunning());
    QCOMPARE(dialogs_->Questions.size(), 2);
    // Nothing measures any more: the window closes without a word.
    QVERIFY(form.close());
    QCOMPARE(dialogs_->Questions.size(), 2);
}

// Escape during a run asks; a no lets it go on, a yes stops it and shows
// the rows of the run before it again. The Close button does the same, and
// without a run closes at once.
void AccuracyDialogTest::escapeDuringARunAsksAndKeepsThePreviousRows()
{
    TAccuracyDialog dialog(nullptr, SmallRun());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    dialog.Start();
    QVERIFY(finished.wait(RunTimeoutMs));
    const QString before = dialog.TableText();
    QCOMPARE(dialog.Table()->rowCount(), 15);

    // The same rows with far more arguments: minutes.
    dialog.SamplesBox()->setValue(dialog.SamplesBox()->maximum());
    dialog.Start();
    QVERIFY(dialog.IsRunning());
    QCOMPARE(dialog.Table()->rowCount(), 0);
    dialogs_->Answer = false;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialogs_->Questions.size(), 1);
    QVERIFY(dialog.IsRunning());
    QVERIFY(dialog.isVisible());

    dialogs_->Answer = true;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialogs_->Questions.size(), 2);
    QVERIFY(!dialog.IsRunning());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.Table()->rowCount(), 15);
    QCOMPARE(dialog.TableText(), before);
    QCOMPARE(dialog.Chart()->graphCount(), 45);

    // Cancel keeps them too.
    dialog.show();
    dialog.Start();
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    QVERIFY(finished.wait(20000));
    QCOMPARE(dialog.TableText(), before);
    QCOMPARE(dialogs_->Questions.size(), 2);

    // Close with nothing running: no question.
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialogs_->Questions.size(), 2);
}

// A dialog opens where the user left it, in the next run of the program
// too (a new dialog reads the place kept when the last one closed).
void AccuracyDialogTest::placeIsKeptAcrossACloseAndReopen()
{
    QRect left;
    {
        TAccuracyDialog dialog(nullptr, SmallRun());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A little more than the least the layout takes.
        const QRect place(QPoint(10, 30), dialog.minimumSize() + QSize(20, 4));
        dialog.setGeometry(place);
        QTRY_COMPARE(dialog.geometry(), place);
        left = dialog.geometry();
        dialog.close();
    }
    TAccuracyDialog again(nullptr, SmallRun());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.geometry(), left);
}

// On a 1600 x 1000 screen at 200 % (800 x 500, less a panel) the dialog
// is as large as the screen and its content scrolls, every control at its
// least size; on the test's screen it takes its layout's least size.
void AccuracyDialogTest::dialogScrollsOnAScreenTooSmallForIt()
{
    TAccuracyDialog dialog(nullptr, SmallRun());
    auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("ContentScrollArea"));
    QVERIFY(area != nullptr);
    const QSize least = area->widget()->minimumSizeHint();
    QCOMPARE(dialog.minimumSize(), least);
    QVERIFY(least.height() > 470);

    const QRect small(0, 30, 800, 470);
    FitContentToScreen(&dialog, small);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(small.size());
    QTRY_COMPARE(dialog.size(), small.size());
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    QCOMPARE(area->widget()->height(), least.height());
    QVERIFY(dialog.StartButton()->isVisibleTo(&dialog));
}

void AccuracyDialogTest::dialogsOpenBesideTheWindowWhereTheScreenHasRoom()
{
    const QRect screen(0, 0, 1600, 1000);
    const struct {
        const char* Where;
        QRect Main;
        QSize Size;
        QRect Place;
    } cases[] = {
        {"to the right", {100, 50, 905, 600}, {500, 400}, {1005, 50, 500, 400}},
        {"to the left", {650, 50, 905, 600}, {500, 400}, {150, 50, 500, 400}},
        // Raised to stay on the screen, beside the window still.
        {"right, raised", {100, 800, 905, 180}, {500, 400}, {1005, 600, 500, 400}},
        // No room on either side: below the tool bar (its bottom 41 below
        // the client's top at 80), as high as what is left.
        {"below the tool bar", {300, 50, 905, 600}, {1040, 740}, {300, 122, 1040, 740}},
        {"below, shortened", {300, 300, 905, 600}, {1040, 740}, {300, 372, 1040, 628}},
        // Wider than the screen: as wide as it.
        {"shrunk to the screen", {0, 0, 905, 600}, {2000, 1200}, {0, 72, 1600, 928}},
    };
    for (const auto& c : cases) {
        const int toolBarBottom = c.Main.top() + 30 + 41;
        QCOMPARE(PlaceBeside(c.Main, toolBarBottom, c.Size, screen), c.Place);
        QVERIFY2(screen.contains(c.Place), c.Where);
    }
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

namespace {

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(238, 238, 236));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(238, 238, 236));
    dark.setColor(QPalette::Mid, QColor(90, 90, 90));
    return dark;
}

// The lightness of an icon's outline where it passes through (x, y): the
// top of the target's outer ring, the upper whisker of the boxes.
int InkAt(const QIcon& icon, int x, int y)
{
    const QColor c = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32).pixelColor(x, y);
    return c.alpha() > 100 ? c.lightness() : -1;
}

const struct {
    const char* Button;
    int X, Y;
} Outlines[] = {{"AccuracySpeedButton", 8, 1}, {"StatisticsSpeedButton", 4, 1}};

}  // namespace

// The chart in a dark desktop's colours, with every line well lighter than
// its background; the picture file in the picture's own. The tool bar's
// drawn icons are light on a dark tool bar.
void AccuracyDialogTest::darkPaletteGivesADarkChartAndLightIcons()
{
    const QPalette dark = DarkPalette();
    TAccuracyDialog dialog(nullptr, SmallRun());
    dialog.setPalette(dark);
    dialog.show();
    QSignalSpy finished(&dialog, &TAccuracyDialog::Finished);
    dialog.Start();
    QVERIFY(finished.wait(RunTimeoutMs));
    QCustomPlot* chart = dialog.Chart();
    QVERIFY(chart->graphCount() > 0);
    const QColor base = dark.color(QPalette::Base);
    for (QCPAxisRect* rect : chart->axisRects()) {
        QCOMPARE(rect->backgroundBrush().color(), base);
        for (QCPAxis* axis : rect->axes()) {
            QCOMPARE(axis->tickLabelColor(), dark.color(QPalette::Text));
            QCOMPARE(axis->basePen().color(), dark.color(QPalette::Text));
        }
    }
    for (int i = 0; i < chart->graphCount(); ++i)
        QVERIFY2(chart->graph(i)->pen().color().lightness() >= base.lightness() + 110,
                 qPrintable(chart->graph(i)->name()));
    // What the tab shows is dark where the picture is white.
    const QImage shown = chart->toPixmap(400, 300).toImage();
    QVERIFY(QColor(shown.pixel(2, 2)).lightness() < 80);

    const QTemporaryDir folder;
    QString error;
    const QString file = folder.filePath(QStringLiteral("accuracy.png"));
    QVERIFY2(dialog.SavePicture(file, error), qPrintable(error));
    const QImage saved(file);
    QVERIFY(!saved.isNull());
    QCOMPARE(QColor(saved.pixel(2, 2)), QColor(Qt::white));

    // Back to a light palette: the chart as drawn.
    dialog.setPalette(QPalette(QColor(239, 239, 239)));
    QCustomPlot drawn;
    DrawErrorProfiles(drawn, dialog.Rows());
    QCOMPARE(chart->axisRectCount(), drawn.axisRectCount());
    for (int i = 0; i < drawn.axisRectCount(); ++i)
        QCOMPARE(chart->axisRect(i)->backgroundBrush(), drawn.axisRect(i)->backgroundBrush());
    for (int i = 0; i < drawn.graphCount(); ++i)
        QCOMPARE(chart->graph(i)->pen(), drawn.graph(i)->pen());

    const QPalette before = QGuiApplication::palette();
    QApplication::setPalette(dark);
    {
        TMainForm form;
        for (const auto& o : Outlines)
            QVERIFY2(InkAt(form.findChild<QToolButton*>(o.Button)->icon(), o.X, o.Y) >= 160, o.Button);
    }
    QApplication::setPalette(before);
    TMainForm form;
    for (const auto& o : Outlines) {
        const int ink = InkAt(form.findChild<QToolButton*>(o.Button)->icon(), o.X, o.Y);
        QVERIFY2(ink >= 0 && ink < 100, o.Button);
    }
}

#include "AccuracyDialogTest.moc"
