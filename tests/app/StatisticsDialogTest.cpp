// The Statistics dialog on the offscreen platform: its options decide what
// is measured (rows among them a routine from outside), Cancel ends a run
// as cancelled, a row that fails is shown failed, the window's timed
// commands wait meanwhile, and what it saves is what --benchmark writes.
#include "ApplicationSetup.h"
#include "BackgroundMeasurements.h"
#include "DialogTesting.h"
#include "MainUnit.h"
#include "StatisticsDialog.h"

#include "cpu/KestrionCPUID.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <qcustomplot.h>

#include <cmath>
#include <set>

// Drives the Statistics dialog through its widgets and checks the outcome in the report, text
// table, table widget, JSON, picture and status line. Most tests follow one path: build a registry
// and a dialog, set the options with Choose(), attach a spy to Finished, start, wait, then compare
// the views with each other. Others cancel a run, hold the application-wide measurement guard
// against it, compare the saved JSON with that of the command-line program, or open the dialog
// from the main window. The declaration below lets a list of rows be a column of test data.
Q_DECLARE_METATYPE(std::vector<TStatisticsRow>)

namespace {

const char* const ProgramPath = ARCCOS_BENCH_PATH;
constexpr int RunTimeoutMs = 60000;

// A routine from outside, as a library function of the C form would be.
float PlantedAcos(float x) { return std::acos(x); }

// Planted is added to what a default registry already holds, and only for single precision.
// Callers declare the registry ahead of the dialog, so it is destroyed after it.
TRoutineRegistry WithPlanted()
{
    TRoutineRegistry registry;
    registry.Add(
        {"Planted", TRoutineKind::LibraryFunction, "test:PlantedAcos", CCallable<float>(&PlantedAcos), nullptr});
    return registry;
}

// The dialog's options set as a user sets them.
void Choose(TStatisticsDialog& dialog, const QString& mode, int repetitions, double minSeconds,
            const std::vector<TStatisticsRow>& rows)
{
    // A combo box that is not editable ignores a text it does not list, so the mode must be
    // spelled as an entry. The number boxes likewise clamp or round what they cannot hold;
    // optionsDecideWhatIsRun() reads the values back through Choice().
    dialog.ModeBox()->setCurrentText(mode);
    dialog.RepetitionsBox()->setValue(repetitions);
    dialog.MinTimeBox()->setValue(minSeconds);
    dialog.ChooseRows(rows);
}

QJsonObject ReadJson(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Text that does not parse gives an empty object, and so does a document whose top level is an
    // array; the comparisons that follow then fail on missing keys.
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// The rows of --benchmark's text table, each its words (the names here are
// one word each), the lost-processor mark "*" joined to the rank as the
// window's table shows it; the lines below the table (a failure's message,
// the lanes' note) are no rows.
std::vector<QStringList> TextTableRows(const QString& text, int columns)
{
    std::vector<QStringList> rows;
    bool inTable = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Everything up to and including the heading line is passed over, so text above the table
        // cannot be taken for a row.
        if (!inTable) {
            inTable = line.startsWith(QLatin1String("routine "));
            continue;
        }
        QStringList cells = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The mark is set off by a space and so splits into one word too many: a row ending in "2"
        // and "*" becomes one ending in "2 *", with the expected number of cells again.
        if (cells.size() == columns + 1 && cells.back() == QLatin1String("*")) {
            cells.removeLast();
            cells.back() += QLatin1String(" *");
        }
        // The word count alone would let through a message or note that happens to have as many
        // words as the table has columns, hence the two text checks. A failed row of the table
        // itself has the cell "failed" without the colon and is kept.
        if (cells.size() == columns && !line.contains(QLatin1String("failed:")) && !line.startsWith("lanes:"))
            rows.push_back(cells);
    }
    return rows;
}

}  // namespace

// QtTest runs the slots in the order declared, taking those that end in _data as the source of
// rows for their namesakes, and puts init() and cleanup() around each row.
class StatisticsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void optionsDecideWhatIsRun_data();
    void optionsDecideWhatIsRun();
    void cancelEndsTheRunAsCancelled();
    void startWaitsForAnotherMeasurement();
    void savedJsonIsTheCommandLinesAndThePictureAFile();
    void failedRowIsInTheTableTheJsonAndTheStatus();
    void toolButtonOpensTheDialogAndTimedCommandsWait();
    void vectorRowShowsItsLanesAsTheTextDoes();

private:
    // Lives for one test function or data row. The dialogs are locals of the test functions, so
    // they are gone before cleanup() resets this.
    std::unique_ptr<TDialogTesting> dialogs_;
};

void StatisticsDialogTest::init() { dialogs_ = std::make_unique<TDialogTesting>(); }

void StatisticsDialogTest::cleanup() { dialogs_.reset(); }

void StatisticsDialogTest::optionsDecideWhatIsRun_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("repetitions");
    QTest::addColumn<std::vector<TStatisticsRow>>("rows");
    // The rows differ in how many results they must give, rows times modes: 1 x 1 = 1 here, 2 x 2
    // = 4 in the next and 2 x 1 = 2 in the last.
    QTest::newRow("one row, throughput, once")
        << "throughput" << 1 << std::vector<TStatisticsRow>{{"ArcCos_QV_IA32_1", TPrecision::Double}};
    QTest::newRow("a routine from outside and the C library, both modes")
        << "both" << 2 << std::vector<TStatisticsRow>{{"Planted", TPrecision::Single}, {"acosl", TPrecision::Extended}};
    QTest::newRow("latency, four repetitions")
        << "latency" << 4
        << std::vector<TStatisticsRow>{{"ArcCos_RTL_IA32_1", TPrecision::Single},
                                       {"ArcCos_PLW_IA32_1", TPrecision::Extended}};
}

void StatisticsDialogTest::optionsDecideWhatIsRun()
{
    QFETCH(QString, mode);
    QFETCH(int, repetitions);
    QFETCH(std::vector<TStatisticsRow>, rows);
    const TRoutineRegistry registry = WithPlanted();
    TStatisticsDialog dialog(nullptr, registry);
    dialog.show();
    // Every routine of the registry is a row to choose, ticked at first.
    QCOMPARE(dialog.Choice().Rows.size(), registry.Routines().size());
    QVERIFY(!dialog.SaveJsonButton()->isEnabled());

    Choose(dialog, mode, repetitions, 0.001, rows);
    const TStatisticsChoice choice = dialog.Choice();
    // The comparison goes element by element, so the order of the rows counts as well as their
    // number.
    QCOMPARE(choice.Rows, rows);
    QCOMPARE(choice.Repetitions, repetitions);
    QCOMPARE(choice.MinSeconds, 0.001);

    // The spy is attached before the click so that it sees the signal of this run. wait() later
    // spins the event loop until Finished arrives, and the checks in between see the dialog while
    // the run is still on.
    QSignalSpy finished(&dialog, &TStatisticsDialog::Finished);
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    QVERIFY(dialog.IsRunning());
    // Nothing of the choice changes under a run.
    QVERIFY(!dialog.RowsTree()->isEnabled());
    QVERIFY(!dialog.ModeBox()->isEnabled());
    QVERIFY(!dialog.StartButton()->isEnabled());
    QVERIFY(finished.wait(RunTimeoutMs));
    // The status spells "both" as "both modes" and keeps its plurals for one: the first data row
    // expects ": 1 rows in throughput, 1 repetitions each".
    const QString done = mode == "both" ? "both modes" : mode;
    QVERIFY2(
        dialog.StatusLabel()->text().startsWith("Done in ") &&
            dialog.StatusLabel()->text().contains(
                QStringLiteral(": %1 rows in %2, %3 repetitions each").arg(rows.size()).arg(done).arg(repetitions)),
        qPrintable(dialog.StatusLabel()->text()));

    const TBenchmarkReport* report = dialog.Report();
    QVERIFY(report != nullptr);
    QCOMPARE(report->Repetitions, repetitions);
    QCOMPARE(report->MinSeconds, 0.001);
    QCOMPARE(report->Rows.size(), rows.size());
    // The report lists the rows in the order of the choice, which lets them be compared by index.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(report->Rows[i].Routine, rows[i].Routine);
        QCOMPARE(report->Rows[i].Precision, rows[i].Precision);
    }
    // The set keeps each mode once. Together with the count of results below, it shows that no
    // mode was left out or added: two rows in both modes give two modes and four results.
    std::set<TBenchmarkMode> modes;
    for (const TItemResult& result : report->Results) {
        modes.insert(result.Item.Mode);
        QCOMPARE(static_cast<int>(result.Repetitions.size()), repetitions);
    }
    const std::set<TBenchmarkMode> expected =
        mode == "both" ? std::set{TBenchmarkMode::Throughput, TBenchmarkMode::Latency}
                       : std::set{mode == "latency" ? TBenchmarkMode::Latency : TBenchmarkMode::Throughput};
    QCOMPARE(modes, expected);
    QCOMPARE(report->Results.size(), rows.size() * expected.size());

    // The table tab shows the table of --benchmark, its rows as a table
    // too; Copy takes the tab shown.
    QCOMPARE(dialog.TableView()->toPlainText(), dialog.TableText());
    QTableWidget* table = dialog.Table();
    // The cells are read and compared before any sorting, while the table still has the order of
    // the text; sortItems() moves the items and would break the match by index.
    const std::vector<QStringList> cells = TextTableRows(dialog.TableText(), table->columnCount());
    QCOMPARE(cells.size(), report->Results.size());
    QCOMPARE(table->rowCount(), static_cast<int>(cells.size()));
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            QCOMPARE(table->item(r, c)->text(), cells[r][c]);
    // Sorted by the median, smallest first, then back by the routine.
    table->sortItems(3, Qt::AscendingOrder);
    // Compared as numbers because an ordering by text would put "10.5" ahead of "9.8".
    for (int r = 1; r < table->rowCount(); ++r)
        QVERIFY(table->item(r - 1, 3)->text().toDouble() <= table->item(r, 3)->text().toDouble());
    // With both modes a routine has two rows of the same name, so neighbours may be equal and the
    // check is >= and not >.
    table->sortItems(0, Qt::DescendingOrder);
    for (int r = 1; r < table->rowCount(); ++r)
        QVERIFY(table->item(r - 1, 0)->text() >= table->item(r, 0)->text());
    // Every column whole.
    for (int c = 0; c < table->columnCount(); ++c)
        for (int r = 0; r < table->rowCount(); ++r)
            QVERIFY(table->columnWidth(c) >= table->fontMetrics().horizontalAdvance(table->item(r, c)->text()));
    for (const TStatisticsRow& row : rows)
        QVERIFY2(dialog.TableText().contains(QString::fromStdString(row.Routine)), qPrintable(dialog.TableText()));
    // Cleared first so that text left from earlier cannot pass for a copy. The first tab copies
    // the text table; the second must put an image there, which the text copied just before is
    // not.
    QGuiApplication::clipboard()->clear();
    dialog.Tabs()->setCurrentIndex(0);
    QTest::mouseClick(dialog.CopyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), dialog.TableText());
    dialog.Tabs()->setCurrentIndex(1);
    QTest::mouseClick(dialog.CopyButton(), Qt::LeftButton);
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
}

// Checks both ways to stop a run, the Cancel button and closing the dialog. The run has to outlast
// the wait for it to get going: at 0.05 seconds a repetition, 1000 repetitions in two modes come
// to 100 seconds for a single row, more than RunTimeoutMs.
void StatisticsDialogTest::cancelEndsTheRunAsCancelled()
{
    TStatisticsDialog dialog;
    dialog.show();
    // Far longer than the test waits: every row, 1000 repetitions.
    Choose(dialog, "both", 1000, 0.05, dialog.Choice().Rows);
    QSignalSpy finished(&dialog, &TStatisticsDialog::Finished);
    dialog.Start();
    QVERIFY(dialog.IsRunning());
    // A run holds the shared guard with a reason that names it; the window and other dialogs can
    // show that text to say why they wait.
    QVERIFY(BackgroundMeasurements().Running());
    QVERIFY(BackgroundMeasurements().Reason().contains("statistics benchmark"));
    // Under way: the status tells the step and the time left.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusLabel()->text().contains(" left"), RunTimeoutMs);
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    // Cancel only asks for the end: the button goes grey at once, while the run counts as over
    // when Finished arrives.
    QVERIFY(!dialog.CancelButton()->isEnabled());
    QVERIFY(finished.wait(RunTimeoutMs));
    QVERIFY(!dialog.IsRunning());
    QVERIFY(dialog.Cancelled());
    // A cancelled run leaves no partial report, and with none there is nothing to save, so both
    // save buttons stay disabled.
    QVERIFY(dialog.Report() == nullptr);
    QVERIFY2(dialog.StatusLabel()->text().startsWith("Cancelled after "), qPrintable(dialog.StatusLabel()->text()));
    QVERIFY(!dialog.SaveJsonButton()->isEnabled());
    QVERIFY(!dialog.SavePictureButton()->isEnabled());
    // The guard went with the run; another can start.
    QTRY_VERIFY(!BackgroundMeasurements().Running());
    QVERIFY(dialog.StartButton()->isEnabled());

    // Closed while it runs: cancelled as well, nothing left running.
    dialog.Start();
    QVERIFY(dialog.IsRunning());
    dialog.close();
    // Checked right after close(), with no event loop in between: close() must have ended the run
    // by the time it returns.
    QVERIFY(!dialog.IsRunning());
    QVERIFY(dialog.Cancelled());
    // Polled and not checked once, since the guard may be released a little after the dialog
    // itself has stopped running.
    QTRY_VERIFY(!BackgroundMeasurements().Running());
}

void StatisticsDialogTest::startWaitsForAnotherMeasurement()
{
    TStatisticsDialog dialog;
    dialog.show();
    {
        // The guard is held for this block only. Its destructor at the closing brace gives the
        // measurement free, and the Start button must be enabled again directly after it.
        TBackgroundMeasurements::TGuard other = BackgroundMeasurements().Hold(QStringLiteral("a test measures"));
        QVERIFY(!dialog.StartButton()->isEnabled());
        QVERIFY(dialog.StartButton()->toolTip().contains("a test measures"));
        // Called directly, past the disabled button: Start() has to refuse by itself, and it puts
        // the holder's reason into the status.
        dialog.Start();
        QVERIFY(!dialog.IsRunning());
        QVERIFY(dialog.StatusLabel()->text().contains("a test measures"));
    }
    QVERIFY(dialog.StartButton()->isEnabled());

    // No row ticked: nothing to run.
    dialog.ChooseRows({});
    // The guard is free by now, so this refusal comes from the empty choice alone and has a
    // message of its own.
    dialog.Start();
    QVERIFY(!dialog.IsRunning());
    QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("Tick the rows to measure"));
}

// The JSON of --benchmark --json for the same choice, read back from the
// program run as a process: the same benchmarks, in the same order, with the
// same fields, and the same context fields.
void StatisticsDialogTest::savedJsonIsTheCommandLinesAndThePictureAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess program;
    // The program is given the bare name command.json, which lands in the temporary folder because
    // that is its working folder.
    program.setWorkingDirectory(dir.path());
    // The arguments go to the process as a list without a shell, so ^ and $ need no quoting. The
    // filter names a routine and no precision and therefore matches its three rows.
    program.start(QString::fromLatin1(ProgramPath),
                  {"--benchmark", "--min-time", "0.001", "--repetitions", "3", "--mode", "latency", "--filter",
                   "^ArcCos_HRB_IA32_1$", "--json", "command.json"});
    QVERIFY(program.waitForFinished(RunTimeoutMs));
    QCOMPARE(program.exitCode(), 0);
    QFile commandFile(dir.filePath("command.json"));
    QVERIFY(commandFile.open(QIODevice::ReadOnly));
    const QJsonObject command = ReadJson(commandFile.readAll());

    TStatisticsDialog dialog;
    dialog.show();
    // The precisions stand in the order in which the program writes them; the entries are compared
    // by index further down, so another order would fail on the names.
    Choose(dialog, "latency", 3, 0.001,
           {{"ArcCos_HRB_IA32_1", TPrecision::Single},
            {"ArcCos_HRB_IA32_1", TPrecision::Double},
            {"ArcCos_HRB_IA32_1", TPrecision::Extended}});
    QSignalSpy finished(&dialog, &TStatisticsDialog::Finished);
    dialog.Start();
    QVERIFY(finished.wait(RunTimeoutMs));
    QVERIFY(dialog.SaveJsonButton()->isEnabled());
    const QString jsonPath = dir.filePath("dialog.json");
    QVERIFY2(dialog.SaveJson(jsonPath), qPrintable(dialog.StatusLabel()->text()));
    QFile dialogFile(jsonPath);
    QVERIFY(dialogFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = dialogFile.readAll();
    // The file must hold JsonText() byte for byte, which also rules out any conversion of line
    // ends on writing.
    QCOMPARE(bytes, QByteArray::fromStdString(dialog.JsonText()));
    const QJsonObject saved = ReadJson(bytes);

    // Only the names of the fields are compared, since the times differ from run to run. keys()
    // returns them sorted, so their order in the files plays no part.
    QCOMPARE(saved.keys(), command.keys());
    QCOMPARE(saved["context"].toObject().keys(), command["context"].toObject().keys());
    const QJsonArray savedEntries = saved["benchmarks"].toArray();
    const QJsonArray commandEntries = command["benchmarks"].toArray();
    // Three repetitions and four aggregates of three rows.
    QCOMPARE(commandEntries.size(), 3 * (3 + 4));
    QCOMPARE(savedEntries.size(), commandEntries.size());
    // The entries come to 3 x (3 + 4) = 21. The name and run_type must agree at every index, which
    // fixes the order of repetitions and aggregates too.
    for (qsizetype i = 0; i < savedEntries.size(); ++i) {
        const QJsonObject a = savedEntries[i].toObject();
        const QJsonObject b = commandEntries[i].toObject();
        QCOMPARE(a["name"], b["name"]);
        QCOMPARE(a["run_type"], b["run_type"]);
        QCOMPARE(a.keys(), b.keys());
    }

    // The picture as --plot draws it; a name of no format is refused and
    // nothing is written.
    const QString picture = dir.filePath("statistics.svg");
    // The ending of the file name selects the format; looking for "<svg" shows that the contents
    // follow it.
    QVERIFY2(dialog.SavePicture(picture), qPrintable(dialog.StatusLabel()->text()));
    QFile pictureFile(picture);
    QVERIFY(pictureFile.open(QIODevice::ReadOnly));
    QVERIFY(pictureFile.readAll().contains("<svg"));
    QVERIFY(!dialog.SavePicture(dir.filePath("statistics.gif")));
    QVERIFY(dialog.StatusLabel()->text().contains(".png, .pdf or .svg"));
    QVERIFY(!QFile::exists(dir.filePath("statistics.gif")));
}

// A row whose measurement fails elsewhere (as a worker's would): the run
// ends done, the others measured, the row failed in the table, the JSON and
// the picture, and the status says how many failed.
void StatisticsDialogTest::failedRowIsInTheTableTheJsonAndTheStatus()
{
    // Declared before the dialog and captured by reference below, so it outlives every measurement
    // that may throw it.
    const std::string message = "routine Planted (Single) failed in the benchmark: it changed MXCSR";
    const TRoutineRegistry registry = WithPlanted();
    TStatisticsDialog dialog(nullptr, registry);
    // SetRowOf() replaces the step that turns a routine into a benchmark row. It is set before the
    // run starts; every routine but Planted keeps the row that RoutineRow() builds.
    dialog.SetRowOf([&](const TRoutine& routine) {
        TBenchmarkRow row = RoutineRow(routine);
        if (routine.Name == "Planted")
            row.Measure = [&](TBenchmarkMode, std::uint32_t) -> TRepetition {
                throw platform::ERoutineFailure(message);
            };
        return row;
    });
    dialog.show();
    Choose(dialog, "throughput", 2, 0.001, {{"ArcCos_QV_IA32_1", TPrecision::Single}, {"Planted", TPrecision::Single}});
    QSignalSpy finished(&dialog, &TStatisticsDialog::Finished);
    dialog.Start();
    QVERIFY(finished.wait(RunTimeoutMs));

    const QString status = dialog.StatusLabel()->text();
    // A failed row does not make the run a failed one: the status still begins with "Done in" and
    // adds the number of failures at its end.
    QVERIFY2(status.startsWith("Done in ") && status.endsWith("; 1 failed, their messages below the table"),
             qPrintable(status));
    const TBenchmarkReport* report = dialog.Report();
    QVERIFY(report != nullptr);
    QCOMPARE(report->Results.size(), std::size_t(2));
    // The row ahead of the failing one keeps both of its repetitions.
    QCOMPARE(report->Results[0].Repetitions.size(), std::size_t(2));
    QCOMPARE(report->Results[1].Error, message);
    // Ranks run beside Results by index. The one measured row is first, and 0 stands for no rank.
    QCOMPARE(report->Ranks[0].Rank, 1);
    QCOMPARE(report->Ranks[1].Rank, 0);
    // The line breaks on both sides show that the message has a line to itself below the table and
    // is not run into a row.
    QVERIFY2(
        dialog.TableText().contains(QString::fromStdString("\nPlanted Single throughput failed: " + message + "\n")),
        qPrintable(dialog.TableText()));
    QCOMPARE(dialog.TableView()->toPlainText(), dialog.TableText());
    // In the table a row of its own, in red, and the message not a row.
    QTableWidget* table = dialog.Table();
    QCOMPARE(table->rowCount(), static_cast<int>(dialog.Report()->Results.size()));
    int failedRows = 0;
    // A failed row has the word "failed" in column 3, where a measured one has its median. The row
    // is looked up by that text and not by a fixed position.
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 3)->text() == QStringLiteral("failed")) {
            ++failedRows;
            QCOMPARE(table->item(r, 0)->foreground().color(), QColor(200, 0, 0));
        }
    QVERIFY(failedRows > 0);

    const QJsonArray entries = ReadJson(QByteArray::fromStdString(dialog.JsonText())).value("benchmarks").toArray();
    int errors = 0;
    for (const QJsonValue entry : entries)
        if (entry.toObject().value("error_occurred").toBool()) {
            ++errors;
            QCOMPARE(entry.toObject().value("error_message").toString(), QString::fromStdString(message));
        }
    // One error entry for the whole row, although two repetitions were asked for.
    QCOMPARE(errors, 1);
    QStringList texts;
    // The plot holds items of several kinds; the cast gives null for those that are not texts, and
    // they are passed over.
    for (int i = 0; i < dialog.Plot()->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(dialog.Plot()->item(i)))
            texts << text->text();
    QVERIFY2(texts.contains(QStringLiteral("failed")), qPrintable(texts.join(',')));
}

void StatisticsDialogTest::toolButtonOpensTheDialogAndTimedCommandsWait()
{
    TMainForm form;
    form.show();
    // The positions of the buttons are compared below, which makes sense only once the window is
    // shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* button = form.findChild<QToolButton*>("StatisticsSpeedButton");
    QVERIFY(button != nullptr);
    QCOMPARE(button->toolTip(), QStringLiteral("Statistics (Ctrl+T)"));
    // After Routines, the last button before it.
    auto* routines = form.findChild<QToolButton*>("RoutinesSpeedButton");
    QVERIFY(routines != nullptr);
    // Same size and height, moved 32 pixels to the right.
    QCOMPARE(button->geometry(), routines->geometry().translated(32, 0));
    QVERIFY(!button->icon().isNull());

    QTest::mouseClick(button, Qt::LeftButton);
    // Found as a child of the window, which also makes the window its owner; the test must not
    // delete it.
    auto* dialog = form.findChild<TStatisticsDialog*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    // A modal dialog would block the window's commands by itself, and the test could not tell that
    // from their waiting for the guard.
    QVERIFY(!dialog->isModal());
    // It waits for the user's choice.
    QVERIFY(!dialog->IsRunning());

    auto* runSingle = form.findChild<QPushButton*>("RunSingleButton");
    QVERIFY(runSingle != nullptr);
    // An open but idle dialog holds nothing back; the button is disabled only once a run has
    // started.
    QVERIFY(runSingle->isEnabled());
    Choose(*dialog, "throughput", 1000, 0.05, dialog->Choice().Rows);
    QSignalSpy finished(dialog, &TStatisticsDialog::Finished);
    dialog->Start();
    // The window learns of the run through the event loop, so its button is polled, here and again
    // after the cancelled run has finished.
    QTRY_VERIFY(!runSingle->isEnabled());
    dialog->Cancel();
    QVERIFY(finished.wait(RunTimeoutMs));
    QTRY_VERIFY(runSingle->isEnabled());

    // A second click shows the same dialog.
    QTest::mouseClick(button, Qt::LeftButton);
    // Counts the dialogs below the window, so a second one made by the click would show here even
    // if hidden behind the first.
    QCOMPARE(form.findChildren<TStatisticsDialog*>().size(), 1);
}

void StatisticsDialogTest::vectorRowShowsItsLanesAsTheTextDoes()
{
    const TRoutineRegistry registry = WithPlanted();
    TStatisticsDialog dialog(nullptr, registry);
    // Only the number of lanes is changed; Planted is still measured as the plain function it is.
    // That is enough to make the tables show the lanes.
    dialog.SetRowOf([&](const TRoutine& routine) {
        TBenchmarkRow row = RoutineRow(routine);
        if (routine.Name == "Planted")
            row.Lanes = 4;
        return row;
    });
    dialog.show();
    Choose(dialog, "throughput", 2, 0.001, {{"ArcCos_QV_IA32_1", TPrecision::Single}, {"Planted", TPrecision::Single}});
    QSignalSpy finished(&dialog, &TStatisticsDialog::Finished);
    dialog.Start();
    QVERIFY(finished.wait(RunTimeoutMs));

    QTableWidget* table = dialog.Table();
    // The column for lanes appears because one row has more than one. It takes position 3, which
    // holds the median in the tables of the tests above, and moves the later columns on by one.
    QCOMPARE(table->columnCount(), 10);
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("lanes"));
    // The column count is taken from the widget, so the text's rows are split by the same width;
    // the note that starts with "lanes:" is dropped there.
    const std::vector<QStringList> cells = TextTableRows(dialog.TableText(), table->columnCount());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(cells.size(), std::size_t(2));
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c)
            QCOMPARE(table->item(r, c)->text(), cells[r][c]);
        // The other routine shows "1" and not an empty cell, which would also upset the split of
        // the text into words.
        QCOMPARE(table->item(r, 3)->text(), table->item(r, 0)->text() == "Planted" ? "4" : "1");
    }
}

// Written out in place of a QtTest macro because floating point and the processor data are set up
// before the application exists and before a routine is measured. The test object is declared
// after the application and so destroyed before it. qExec() returns the number of failures, which
// makes the exit status zero only when none failed.
int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    InitializeKestrionCPUID();
    QApplication application(argc, argv);
    SetupApplication();
    StatisticsDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StatisticsDialogTest.moc"
