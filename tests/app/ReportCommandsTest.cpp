// Save, print, copy the chart and About, driven through the tool bar's
// buttons on the offscreen platform, with the modal dialogs answered the way
// a user answers them. Printing goes through a private CUPS scheduler that
// ctest starts (scripts/print-server); its folder is in ARCCOS_PRINT_SERVER.
#include "AboutUnit.h"
#include "ApplicationSetup.h"
#include "MainUnit.h"

#include "platform/FloatingPoint.h"
#include "platform/ProgramFile.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <qcustomplot.h>

#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Plays the user at the modal dialogs a command opens. Each step is offered
// the topmost modal widget until it says it has acted; the steps run from
// the dialogs' own event loops. A step left waiting too long marks the
// scenario failed and closes every dialog, so that the command returns and
// the test reports instead of hanging.
class ModalUser : public QObject {
public:
    using Step = std::function<bool(QWidget* modal)>;

    // Steps run in the order they were added. The text in what appears only in failure messages,
    // so it should name the dialog or action waited for. Returning the object itself lets calls be
    // chained.
    ModalUser& Then(const QString& what, Step step)
    {
        steps_.push_back({what, std::move(step)});
        return *this;
    }

    // Call this before the click or command that opens the dialog, since that call does not return
    // until the dialog closes; the ticks then arrive through the dialog's own event loop. The
    // counters are reset but the steps are kept as they are, so a step with a memory of its own,
    // such as the one from typeAndSave, would not type again on a second Start.
    void Start()
    {
        next_ = 0;
        waited_ = 0;
        failure_.clear();
        // Passing this as the timer's context drops a pending tick when the object is destroyed,
        // so a ModalUser can be a local variable of a test.
        QTimer::singleShot(10, this, &ModalUser::Tick);
    }

    // Empty when every step has acted.
    QString Failure() const
    {
        // The recorded reason comes first, because after giving up next_ usually still points at
        // an unfinished step and would yield the less exact message. Without a reason, a step left
        // over means that the command returned before opening the dialog the step was meant for.
        if (!failure_.isEmpty())
            return failure_;
        if (next_ < steps_.size())
            return QStringLiteral("never reached: ") + steps_[next_].what;
        return {};
    }

private:
    struct Entry {
        QString what;
        Step step;
    };

    // Offers the current step to the topmost modal dialog, moves on when the step returns true,
    // and otherwise tries again about 10 ms later. A step may therefore return false as often as
    // it needs, to let the dialog process events between two of its actions.
    void Tick()
    {
        // Returning before the next timer is set ends the ticking once the scenario has failed.
        if (!failure_.isEmpty())
            return;
        // A new timer for every tick: a step's click may open another dialog
        // whose own loop runs inside the step, and the next step must get
        // its ticks there (Qt does not fire a timer again while its handler
        // runs).
        QTimer::singleShot(10, this, &ModalUser::Tick);
        // A modal widget that is not visible cannot be answered, so it counts as no dialog at all
        // and the step keeps waiting.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !modal->isVisible())
            modal = nullptr;
        if (next_ >= steps_.size()) {
            // All done: a dialog that stays open was not answered as meant.
            if (!modal) {
                // Ticking goes on after the last step, so a dialog that opens later is still
                // noticed; the count starts afresh whenever no dialog is open.
                waited_ = 0;
                return;
            }
            if (++waited_ > 500)
                GiveUp(QStringLiteral("a dialog left open after the last step: ") + modal->windowTitle());
            return;
        }
        if (modal) {
            // The reference stays valid across nested ticks because steps_ does not change while a
            // scenario runs; calling Then from within a step could move the entries.
            Entry& entry = steps_[next_];
            // Counted as done before it runs, for the ticks within it.
            ++next_;
            // A click in here may open a second dialog and run later steps before it returns, as
            // Save does when the overwrite question appears. Such a step must return true
            // afterwards: next_ has by then moved past the later steps, and the decrement below
            // would make the last of them run twice.
            if (entry.step(modal)) {
                waited_ = 0;
                return;
            }
            // The step has not acted, so it is taken back and offered again at the next tick.
            --next_;
        }
        // About five seconds for one step.
        if (++waited_ > 500)
            GiveUp(QStringLiteral("gave up waiting for: ") + steps_[next_].what);
    }

    // Records the reason first, so that ticks arriving while the dialogs close do nothing, then
    // closes the open dialogs from the top down. That unwinds their nested event loops and lets
    // the command under test return.
    void GiveUp(const QString& why)
    {
        failure_ = why;
        while (QWidget* open = QApplication::activeModalWidget()) {
            // reject() makes a dialog end as if cancelled, so a save given up on writes no file.
            if (auto* dialog = qobject_cast<QDialog*>(open))
                dialog->reject();
            else
                open->close();
            // The same widget on top again means it refused to close; without this exit the loop
            // would never end.
            if (QApplication::activeModalWidget() == open)
                break;
        }
    }

    // The steps in order; next_ is the index of the one to be offered next, and equals the size
    // when all have acted.
    std::vector<Entry> steps_;
    std::size_t next_ = 0;
    // Ticks passed since a step last acted, including those with no dialog open. At 10 ms a tick,
    // the limit of 500 is about five seconds.
    int waited_ = 0;
    QString failure_;
};

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// with contents that are not empty.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The absolute path of the folder the test program runs from, in the form QDir gives it, so that
// it compares equal to the absolutePath() of the save dialog's folder.
QString ProgramFolder()
{
    return QDir(QString::fromStdString(platform::ExtractFilePath(platform::ProgramFilePath()))).absolutePath();
}

// Blanks and tabs collapsed to one blank: the printed page knows no tabs.
QString Words(QString line)
{
    // A form feed counts as white space too, so the page break that pdftotext writes after a page
    // becomes an empty string here and drops out of the comparison.
    return line.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

}  // namespace

// Every test function, and every row of a data-driven one, gets a new form, an empty error list
// and a temporary folder of its own from init(), so no test depends on what another left in them.
// The print server and the clipboard are shared, and the tests that use them set their starting
// state themselves.
class ReportCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveAsAUserWould();
    void saveUsesTheNameAsTyped_data();
    void saveUsesTheNameAsTyped();
    void cancelledSaveWritesNothing();
    void saveFilterShowsTextFilesInEitherCase();
    void failedSaveShowsTheError();
    void saveThroughALinkReplacesItsTarget();

    void printsTheWholeReportOnTheDefaultPrinter();
    void printingWithoutADefaultPrinterFails_data();
    void printingWithoutADefaultPrinterFails();

    void copiesTheChartToTheClipboard();

    void aboutDialogLayout_data();
    void aboutDialogLayout();
    void aboutShowsTheDialogModally_data();
    void aboutShowsTheDialogModally();

private:
    // Finds a control of the form by object name and type. A missing one ends the whole test
    // program through qFatal, since the result is never null and callers use it unchecked.
    template <class W>
    W* control(const char* name)
    {
        W* widget = form_->findChild<W*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    // When the button's command opens a modal dialog, this does not return until the dialog is
    // closed. A ModalUser must have been started before, or nothing would answer it.
    void click(const char* button) { QTest::mouseClick(control<QToolButton>(button), Qt::LeftButton); }
    QStringList reportLines();
    QByteArray reportBytes();
    // Three verdict lines and a curve on the chart.
    void validateExtended();

    // The user's steps at the save dialog.
    ModalUser::Step typeAndSave(const QString& path);
    // The three pointers are written when the step runs, so the variables behind them must live
    // until the command has returned.
    ModalUser::Step lookAtSaveDialog(QString* folder, QString* fileName, QStringList* selected);

    // Runs the print server's script; returns its output.
    QString printServer(const QStringList& arguments);

    std::unique_ptr<TMainForm> form_;
    // Taken from form_, and so set to null before the form is destroyed.
    TAboutForm* about_ = nullptr;
    // The messages the form reported during the current test; most tests require it to be empty
    // after the command.
    QStringList errors_;
    std::unique_ptr<QTemporaryDir> folder_;
};

// Qt Test calls this before each test function and each data row. A QVERIFY that fails here marks
// the test failed and its body is skipped.
void ReportCommandsTest::init()
{
    errors_.clear();
    // The reporter is set on the class, not on a form, and is in place before the form is built.
    // It captures this, which holds because the test object in main lives as long as the tests
    // run.
    TMainForm::SetErrorReporter([this](const QString& message) { errors_ << message; });
    form_ = std::make_unique<TMainForm>();
    about_ = &form_->AboutForm();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

// Runs after a failed test as well. Destroying the QTemporaryDir deletes the folder with all that
// was saved in it.
void ReportCommandsTest::cleanup()
{
    about_ = nullptr;
    form_.reset();
    folder_.reset();
}

// The report's lines as strings, one character for each byte. That suits the ASCII lines these
// tests use; a UTF-8 sequence would come out as several characters.
QStringList ReportCommandsTest::reportLines()
{
    QStringList lines;
    for (int i = 0; i < form_->ReportLines().Count(); ++i)
        lines << QString::fromLatin1(form_->ReportLines().Line(i));
    return lines;
}

// What a saved report must hold: each line followed by CR LF, the last one too. Three lines
// therefore give three line ends, which the save test counts separately.
QByteArray ReportCommandsTest::reportBytes()
{
    QByteArray bytes;
    for (int i = 0; i < form_->ReportLines().Count(); ++i)
        bytes += QByteArray::fromStdString(form_->ReportLines().Line(i)) + "\r\n";
    return bytes;
}

// The callers read the report as soon as this returns, so the lines must be there by the end of
// the click itself.
void ReportCommandsTest::validateExtended()
{
    QTest::mouseClick(control<QPushButton>("ValidateExtendedPrecisionButton"), Qt::LeftButton);
}

// Builds a step that takes several ticks: focus the name box, type the path, dismiss the
// completion list if it shows, and press Save. Only the last returns true. For an existing file
// that press opens the overwrite question, which the following steps answer while this one is
// still inside its click.
ModalUser::Step ReportCommandsTest::typeAndSave(const QString& path)
{
    // The step's memory between ticks. It is shared because a std::function may be copied and the
    // copies must agree; each call of typeAndSave makes a new flag, so the same path can be typed
    // again in a later step.
    auto typed = std::make_shared<bool>(false);
    return [path, typed](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!edit || !buttons)
            return false;
        // Keys go to the focused name box; the dialog also reads its
        // suggestions by whether the box has the focus.
        if (!edit->hasFocus()) {
            dialog->activateWindow();
            edit->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (!*typed) {
            // Selects the proposed name, so that the typed path replaces it instead of being added
            // to it.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, path);
            *typed = true;
            // Leaves the step for a tick, so that the dialog can process the typed keys and bring
            // up its completion list before Save is tried.
            return false;
        }
        // The name completion's list pops up once the folder has been read,
        // and would take the click; dismiss it first, as a user would.
        if (QCompleter* completer = edit->completer(); completer && completer->popup()->isVisible()) {
            QTest::keyClick(completer->popup(), Qt::Key_Escape);
            return false;
        }
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
        return true;
    };
}

// Builds a step that reads the dialog and leaves it open, acting on the first save dialog it is
// offered. The next step then works on the same dialog.
ModalUser::Step ReportCommandsTest::lookAtSaveDialog(QString* folder, QString* fileName, QStringList* selected)
{
    return [folder, fileName, selected](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        *folder = dialog->directory().absolutePath();
        *fileName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        *selected = dialog->selectedFiles();
        return true;
    };
}

// Saves twice to one file. The first round checks how the dialog is set up and what it writes, the
// second that it proposes its defaults again and handles an existing file. The dialog's properties
// are copied into locals while it is open and compared after the command has returned, because a
// failed check inside a step would leave the dialog open.
void ReportCommandsTest::saveAsAUserWould()
{
    validateExtended();
    QCOMPARE(form_->ReportLines().Count(), 3);
    const QString results = QString::fromStdString(form_->resultsFileName());
    const QString target = folder_->filePath(QStringLiteral("report.txt"));
    // The logs go to the working directory; the report is offered in the
    // program's folder all the same.
    const QString workingDirectory = QDir::currentPath();
    // The temporary folder becomes the working directory, which makes it differ from the program's
    // folder; a dialog that simply opened in the working directory would fail the folder check
    // below.
    QVERIFY(QDir::setCurrent(folder_->path()));
    // QVERIFY and QCOMPARE leave the function when they fail. The guard restores the working
    // directory even then, before cleanup() deletes the folder.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(workingDirectory); });

    // The first save: the dialog as it opens, then a name in another folder.
    QString folder, fileName, filter, shownFilter;
    QStringList selected;
    // Each flag starts with the value that fails its check below, as suffix does with "unset", so
    // a step that did not run cannot pass for a good result.
    bool saving = false, nativeDialog = true, asksBeforeOverwrite = false, resizable = false;
    QString suffix = QStringLiteral("unset");
    ModalUser first;
    first.Then("the save dialog", [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        nativeDialog = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        asksBeforeOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        resizable = dialog->isSizeGripEnabled();
        suffix = dialog->defaultSuffix();
        filter = dialog->nameFilters().join(u'|');
        shownFilter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        return true;
    });
    first.Then("the save dialog's folder and name", lookAtSaveDialog(&folder, &fileName, &selected));
    first.Then("typing a new name", typeAndSave(target));
    first.Start();
    click("SaveSpeedButton");
    QVERIFY2(first.Failure().isEmpty(), qPrintable(first.Failure()));
    QVERIFY(errors_.isEmpty());

    QVERIFY(saving);
    QVERIFY(!nativeDialog);
    QVERIFY(asksBeforeOverwrite);
    QVERIFY(resizable);
    QCOMPARE(suffix, QString());
    QCOMPARE(filter, QStringLiteral("Text files (*.txt) (*.TXT)"));
    // The filter's name itself contains "(*.txt)". The box leaves out just the last pair of
    // brackets, so "Text files (*.txt) (*.TXT)" is shown as "Text files (*.txt)".
    QCOMPARE(shownFilter, QStringLiteral("Text files (*.txt)"));
    QCOMPARE(folder, ProgramFolder());
    QCOMPARE(fileName, results);
    QCOMPARE(selected, QStringList{QDir(ProgramFolder()).filePath(results)});

    const QByteArray firstBytes = ReadAll(target);
    QCOMPARE(firstBytes, reportBytes());
    QCOMPARE(firstBytes.count("\r\n"), 3);
    QVERIFY(firstBytes.startsWith("ArcCos_RTL_IA32_1\tExtended\t"));
    // The report went to the typed path and no copy of it to the proposed one.
    QVERIFY(!QFile::exists(QDir(ProgramFolder()).filePath(results)));

    // Another run, then a second save: the dialog proposes the results name
    // in the program's folder again, not the name just used; the existing
    // name asks first, a "No" goes back to the dialog, a "Yes" replaces it.
    form_->AppendReportLine("ArcCos_QV_IA32_1\tDouble\t87");
    QString question, againFolder, againName, fileWhileAsked, backName;
    QStringList againSelected, backSelected;
    ModalUser second;
    second.Then("the save dialog again", lookAtSaveDialog(&againFolder, &againName, &againSelected));
    second.Then("typing the existing name", typeAndSave(target));
    second.Then("the overwrite question, answered No", [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        question = box->text();
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        return true;
    });
    second.Then("the save dialog after No", [&](QWidget* modal) {
        // The question may still be the topmost dialog at this tick, so the step waits until the
        // file dialog is on top again.
        if (!qobject_cast<QFileDialog*>(modal))
            return false;
        backName = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        // Nothing has been written while the question was open.
        fileWhileAsked = QString::fromLatin1(ReadAll(target) == firstBytes ? "unchanged" : "changed");
        // Kept as a word, not a bool: an empty string would show that this step never ran, which
        // is different from "changed".
        return true;
    });
    second.Then("typing the existing name again", typeAndSave(target));
    second.Then("the overwrite question, answered Yes", [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        return true;
    });
    second.Start();
    click("SaveSpeedButton");
    QVERIFY2(second.Failure().isEmpty(), qPrintable(second.Failure()));
    QVERIFY(errors_.isEmpty());

    QCOMPARE(againFolder, ProgramFolder());
    QCOMPARE(againName, results);
    QCOMPARE(againSelected, QStringList{QDir(ProgramFolder()).filePath(results)});
    QVERIFY2(question.contains(QStringLiteral("report.txt")), qPrintable(question));
    QCOMPARE(fileWhileAsked, QStringLiteral("unchanged"));
    QCOMPARE(backName, target);

    const QByteArray secondBytes = ReadAll(target);
    QCOMPARE(secondBytes, reportBytes());
    // Four line ends mean that the file was replaced by the whole report; appending to the old
    // file would have left 3 + 4 = 7.
    QCOMPARE(secondBytes.count("\r\n"), 4);
    QVERIFY(secondBytes.startsWith(firstBytes));
    QVERIFY(secondBytes.endsWith("ArcCos_QV_IA32_1\tDouble\t87\r\n"));
}

// typed is the name entered in the dialog and written the one file expected in the folder
// afterwards. The two are equal in every row: no suffix is added and the letter case is kept.
void ReportCommandsTest::saveUsesTheNameAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension: none added") << "report"
                                              << "report";
    QTest::newRow("lower-case extension") << "report.txt"
                                          << "report.txt";
    QTest::newRow("upper-case extension") << "REPORT.TXT"
                                          << "REPORT.TXT";
    QTest::newRow("another extension") << "report.log"
                                       << "report.log";
}

void ReportCommandsTest::saveUsesTheNameAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    form_->AppendReportLine("ArcCos_HRB_IA32_1\tSingle\t42");
    ModalUser user;
    user.Then("typing the name", typeAndSave(folder_->filePath(typed)));
    user.Start();
    click("SaveSpeedButton");
    QVERIFY2(user.Failure().isEmpty(), qPrintable(user.Failure()));
    QVERIFY(errors_.isEmpty());
    // Comparing the complete list of files also catches a second file beside the right one, such
    // as "report.txt" next to "report".
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{written});
    QCOMPARE(ReadAll(folder_->filePath(written)), QByteArray("ArcCos_HRB_IA32_1\tSingle\t42\r\n"));
}

void ReportCommandsTest::cancelledSaveWritesNothing()
{
    form_->AppendReportLine("ArcCos_HRB_IA32_1\tSingle\t42");
    const QString proposed = QDir(ProgramFolder()).filePath(QString::fromStdString(form_->resultsFileName()));
    // The program's folder is not the test's own and may already hold a file of this name, so the
    // test checks that its presence did not change, not that it is absent.
    const bool existedBefore = QFile::exists(proposed);
    ModalUser user;
    user.Then("the save dialog, cancelled", [](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        return true;
    });
    user.Start();
    click("SaveSpeedButton");
    QVERIFY2(user.Failure().isEmpty(), qPrintable(user.Failure()));
    QVERIFY(errors_.isEmpty());
    QCOMPARE(QFile::exists(proposed), existedBefore);
    QCOMPARE(form_->ReportLines().Count(), 1);
}

// Lists a folder through the dialog's own view. Five files are made; "other.dat" and "txt", which
// has no dot, must stay hidden, and the three with a .txt ending in whatever case must show.
void ReportCommandsTest::saveFilterShowsTextFilesInEitherCase()
{
    for (const char* name : {"lower.txt", "UPPER.TXT", "Mixed.Txt", "other.dat", "txt"}) {
        QFile file(folder_->filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString folder = QDir(folder_->path()).absolutePath();
    // The dialog reads a folder in the background and says when it is done.
    auto loaded = std::make_shared<bool>(false);
    QStringList shown;
    ModalUser user;
    // The signal has to be connected before the dialog goes to the folder, or a quick load could
    // finish unnoticed and the last step would wait in vain. With modal as the context, the
    // connection ends with the dialog.
    user.Then("the save dialog's folder model", [&, loaded](QWidget* modal) {
        auto* model = modal->findChild<QFileSystemModel*>();
        if (!model)
            return false;
        connect(model, &QFileSystemModel::directoryLoaded, modal, [loaded, folder](const QString& path) {
            if (QDir(path).absolutePath() == folder)
                *loaded = true;
        });
        return true;
    });
    // Typing a folder's path and pressing Save opens the folder.
    user.Then("going to the folder", typeAndSave(folder));
    user.Then("the folder's files as listed", [&, loaded](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || !*loaded)
            return false;
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        // Rows are counted under the list's root index in the list's own model, so these are the
        // entries the user sees after filtering, not all the files on disk.
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
        // The order in the view does not matter here. sort() compares by character code, which
        // puts capitals first: "Mixed.Txt", "UPPER.TXT", "lower.txt".
        shown.sort();
        // Closes the dialog without saving, so that the command returns.
        dialog->reject();
        return true;
    });
    user.Start();
    click("SaveSpeedButton");
    QVERIFY2(user.Failure().isEmpty(), qPrintable(user.Failure()));
    QCOMPARE(shown, (QStringList{"Mixed.Txt", "UPPER.TXT", "lower.txt"}));
}

void ReportCommandsTest::failedSaveShowsTheError()
{
    form_->AppendReportLine("ArcCos_HRB_IA32_1\tSingle\t42");
    // A folder that does not exist: the file cannot be created there.
    const QString target = folder_->filePath(QStringLiteral("no-such-folder/arccos-report.txt"));
    ModalUser user;
    user.Then("typing a name in a missing folder", typeAndSave(target));
    user.Start();
    // Called directly instead of through the button, because the test needs the result: false for
    // a command that ended in an error.
    QVERIFY(!form_->RunCommand(&TMainForm::SaveSpeedButtonClick));
    QVERIFY2(user.Failure().isEmpty(), qPrintable(user.Failure()));
    // Must come before errors_[0] is read; on any other count QCOMPARE leaves the function, so the
    // index is valid.
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_[0].contains(QStringLiteral("arccos-report.txt")), qPrintable(errors_[0]));
    QVERIFY(!QFile::exists(target));
    // The command ended; the report is as it was.
    QCOMPARE(form_->ReportLines().Count(), 1);
}

// The name chosen is a link to a report in another folder: the report gets
// the new lines, the link stays a link.
void ReportCommandsTest::saveThroughALinkReplacesItsTarget()
{
    form_->AppendReportLine("ArcCos_HRB_IA32_1\tSingle\t42");
    QDir folder(folder_->path());
    QVERIFY(folder.mkdir(QStringLiteral("reports")));
    {
        // The block closes the file, which puts its contents on disk before the save replaces
        // them.
        QFile old(folder.filePath(QStringLiteral("reports/kept.txt")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older report\r\n");
    }
    const QString link = folder.filePath(QStringLiteral("report.txt"));
    // The link's target is relative and so is resolved from the folder that holds the link.
    // symLinkTarget() below gives it back as an absolute path.
    QCOMPARE(::symlink("reports/kept.txt", QFile::encodeName(link).constData()), 0);
    ModalUser user;
    user.Then("typing the link's name", typeAndSave(link));
    user.Then("the overwrite question, answered Yes", [](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        return true;
    });
    user.Start();
    click("SaveSpeedButton");
    QVERIFY2(user.Failure().isEmpty(), qPrintable(user.Failure()));
    QVERIFY(errors_.isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), folder.filePath(QStringLiteral("reports/kept.txt")));
    QCOMPARE(ReadAll(folder.filePath(QStringLiteral("reports/kept.txt"))),
             QByteArray("ArcCos_HRB_IA32_1\tSingle\t42\r\n"));
    // Hidden and system entries are listed too, so a temporary file left over from replacing the
    // report would show up in either folder.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(folder.entryList(all), (QStringList{QStringLiteral("report.txt"), QStringLiteral("reports")}));
    QCOMPARE(QDir(folder.filePath(QStringLiteral("reports"))).entryList(all), QStringList{QStringLiteral("kept.txt")});
}

// Gives the script's standard output, or "failed" when it cannot be started, takes longer than 90
// seconds, crashes or exits with a status other than 0. Empty output is a valid answer, for
// instance when nothing has been printed yet, so callers compare with "failed" and do not test for
// emptiness.
QString ReportCommandsTest::printServer(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(PRINT_SERVER_SCRIPT), arguments);
    if (!process.waitForFinished(90000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("print-server %s: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
        return QStringLiteral("failed");
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Prints for real, finds the PDF that the print server made by comparing its files before and
// after, and reads the text back with pdftotext.
void ReportCommandsTest::printsTheWholeReportOnTheDefaultPrinter()
{
    const QString server = qEnvironmentVariable("ARCCOS_PRINT_SERVER");
    if (server.isEmpty())
        QSKIP("needs the private print server that ctest starts (scripts/print-server)");
    QVERIFY(printServer({"default", server}) != QStringLiteral("failed"));
    // Earlier tests may have left files on the server, so what is there already is noted before
    // printing.
    const QString before = printServer({"wait", server, "60"});
    QVERIFY(before != QStringLiteral("failed"));

    // Lines of two runs, the second one a benchmark line.
    validateExtended();
    form_->AppendReportLine("ArcCos_PLW_IA32_1\tExtended\t93");
    const QStringList lines = reportLines();
    QCOMPARE(lines.size(), 4);

    click("PrintSpeedButton");
    QCOMPARE(errors_, QStringList());

    const QString after = printServer({"wait", server, "60"});
    QVERIFY(after != QStringLiteral("failed"));
    // One path per line. Removing the earlier ones leaves what this job made: with a before and a
    // and b after, b remains, and exactly one must.
    QStringList made = after.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& old : before.split(u'\n', Qt::SkipEmptyParts))
        made.removeAll(old);
    QCOMPARE(made.size(), 1);
    // cups-pdf names the file after the job's document name.
    QVERIFY2(QFileInfo(made[0]).fileName().startsWith(QStringLiteral("ArcCos_Report")), qPrintable(made[0]));

    QProcess pdftotext;
    // With -layout the parts of a printed line stay together on one line of text; the final "-"
    // sends the text to standard output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), made[0], QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(30000));
    QCOMPARE(pdftotext.exitCode(), 0);
    QStringList printed;
    for (const QString& line : QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\n'))
        if (!Words(line).isEmpty())
            printed << Words(line);
    // The report's lines go through the same Words() as the printed ones, so differences in
    // spacing do not count.
    QStringList expected;
    for (const QString& line : lines)
        expected << Words(line);
    // Every line, in order, on the one page, under nothing but the page's
    // number at its foot.
    QCOMPARE(printed.mid(0, expected.size()), expected);
    // With four report lines, printed must have five entries. The number of a second page or any
    // other footer text would make this remainder longer.
    QCOMPARE(printed.mid(expected.size()), QStringList{QStringLiteral("1")});
}

// Each setting is handed to the print server's script as its command, which puts the server into
// that state before the test prints.
void ReportCommandsTest::printingWithoutADefaultPrinterFails_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("no printer at all") << "no-printer";
    QTest::newRow("a printer, but none the default") << "no-default";
}

void ReportCommandsTest::printingWithoutADefaultPrinterFails()
{
    QFETCH(QString, setting);
    const QString server = qEnvironmentVariable("ARCCOS_PRINT_SERVER");
    if (server.isEmpty())
        QSKIP("needs the private print server that ctest starts (scripts/print-server)");
    QVERIFY(printServer({setting, server}) != QStringLiteral("failed"));
    const QString before = printServer({"wait", server, "60"});

    form_->AppendReportLine("ArcCos_PLW_IA32_1\tExtended\t93");
    // RunCommand gives the command's result, which a click would not; the message then arrives
    // through the reporter set in init().
    QVERIFY(!form_->RunCommand(&TMainForm::PrintSpeedButtonClick));
    QCOMPARE(errors_, QStringList{QStringLiteral("There is no default printer currently selected")});
    // Nothing was printed, nor written anywhere in its place.
    QCOMPARE(printServer({"wait", server, "60"}), before);
    // The program goes on: the report is as it was.
    QCOMPARE(form_->ReportLines().Count(), 1);
}

void ReportCommandsTest::copiesTheChartToTheClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Something to be displaced: the check further down that the clipboard has no text shows that
    // the image replaced the old contents instead of joining them.
    clipboard->setText(QStringLiteral("held before"));
    validateExtended();
    click("SpeedButton1");
    QVERIFY(errors_.isEmpty());

    const QImage image = clipboard->image();
    QVERIFY(!image.isNull());
    auto* chart = control<QCustomPlot>("ErrorChart");
    // Equal sizes also mean that a pixel of the image and a point of the widget have the same
    // coordinates, which the comparison with the plot area relies on.
    QCOMPARE(image.size(), chart->size());
    QCOMPARE(image.size(), QSize(585, 185));
    QVERIFY(clipboard->text().isEmpty());

    // The red curve lies inside the plot area; the rest is mostly white.
    const QRect plotArea = chart->axisRect()->rect();
    int red = 0, redOutside = 0, white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only pure red counts, so pixels blended at the edge of the curve are in neither
            // total; the limits below leave room for that.
            if (c == QColor(255, 0, 0)) {
                ++red;
                if (!plotArea.contains(x, y))
                    ++redOutside;
            } else if (c == QColor(Qt::white)) {
                ++white;
            }
        }
    }
    QVERIFY2(red > 200, qPrintable(QString::number(red)));
    QCOMPARE(redOutside, 0);
    // Of 585 x 185 = 108225 pixels, more than 54112 must be pure white.
    QVERIFY2(white > image.width() * image.height() / 2, qPrintable(QString::number(white)));
}

// One row for each control: its object name, the object name of its parent, and its geometry,
// which is relative to that parent.
void ReportCommandsTest::aboutDialogLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("place");
    // "*": a text of the label's own, any but empty.
    QTest::addColumn<QString>("text");
    // The lines the text takes, all inside the control; 0 for no text.
    QTest::addColumn<int>("lines");
    QTest::newRow("Panel1") << "Panel1"
                            << "AboutForm" << QRect(8, 8, 209, 161) << "" << 0;
    QTest::newRow("ProgramIcon") << "ProgramIcon"
                                 << "Panel1" << QRect(8, 8, 65, 57) << "" << 0;
    QTest::newRow("ProductName") << "ProductName"
                                 << "Panel1" << QRect(8, 80, 148, 26)
                                 << "Product Name: ArcCos Benchmark and Validation Tool" << 2;
    QTest::newRow("maker's credit") << "MakerLabel"
                                    << "Panel1" << QRect(8, 112, 193, 16) << "*" << 1;
    QTest::newRow("author's credit") << "AuthorLabel"
                                     << "Panel1" << QRect(8, 136, 193, 22) << "*" << 1;
    QTest::newRow("OKButton") << "OKButton"
                              << "AboutForm" << QRect(71, 180, 75, 25) << "OK" << 1;
}

void ReportCommandsTest::aboutDialogLayout()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(int, lines);

    QCOMPARE(about_->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about_->minimumSize(), QSize(227, 213));
    // Minimum and maximum are the same, so the dialog cannot be resized.
    QCOMPARE(about_->maximumSize(), QSize(227, 213));
    QVERIFY(!about_->isVisible());

    QWidget* widget = about_->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), place);

    QString shown;
    // The label has to be tried before the frame, because QLabel is itself a QFrame and would
    // otherwise be checked for the panel's bevel. The panel has no text, so shown stays empty and
    // matches its row.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        shown = button->text();
        QVERIFY(button->isDefault());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        shown = label->text();
        // The row without text lines that is a label is the icon, which must hold a picture.
        if (lines == 0)
            QVERIFY(!label->pixmap().isNull());
        if (lines > 1)
            QVERIFY(label->wordWrap());
    } else if (auto* frame = qobject_cast<QFrame*>(widget)) {
        // Etched: a lowered outer and a raised inner bevel.
        QCOMPARE(frame->frameStyle(), int(QFrame::Box | QFrame::Sunken));
    }
    if (text == QStringLiteral("*"))
        QVERIFY(!shown.trimmed().isEmpty());
    else
        QCOMPARE(shown, text);
    if (lines > 0) {
        const QFontMetrics metrics = widget->fontMetrics();
        // Measures the text wrapped at the control's width, with height to spare. The width is
        // checked as well, since a single word wider than the control cannot be wrapped and would
        // stick out.
        const QRect needed = metrics.boundingRect(QRect(0, 0, place.width(), 1000), Qt::TextWordWrap, shown);
        QVERIFY2(needed.height() <= place.height() && needed.width() <= place.width(),
                 qPrintable(QStringLiteral("%1 x %2").arg(needed.width()).arg(needed.height())));
        // Rounded, because the measured height need not be an exact multiple of the line spacing.
        // The product name has 26 pixels for two lines: at a spacing of 13, a height of 26 gives
        // 2.
        QCOMPARE(qRound(double(needed.height()) / metrics.lineSpacing()), lines);
    }
}

// The three ways a user can close the dialog, with the result code each must leave; the close box
// counts as a rejection.
void ReportCommandsTest::aboutShowsTheDialogModally_data()
{
    QTest::addColumn<QString>("closedBy");
    QTest::addColumn<int>("result");
    QTest::newRow("OK button") << "OK" << int(QDialog::Accepted);
    QTest::newRow("Enter key") << "Enter" << int(QDialog::Accepted);
    QTest::newRow("close box") << "close" << int(QDialog::Rejected);
}

void ReportCommandsTest::aboutShowsTheDialogModally()
{
    QFETCH(QString, closedBy);
    QFETCH(int, result);

    bool shownModal = false;
    QString product;
    ModalUser user;
    user.Then("the About dialog", [&](QWidget* modal) {
        // Waits for the form's own About dialog and not just any modal window, since it reads and
        // closes it through about_.
        if (modal != about_)
            return false;
        // Read while the dialog is open, as it is hidden again by the time the command returns.
        shownModal = about_->isModal();
        product = about_->findChild<QLabel*>(QStringLiteral("ProductName"))->text();
        if (closedBy == QStringLiteral("OK"))
            QTest::mouseClick(about_->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
        else if (closedBy == QStringLiteral("Enter"))
            QTest::keyClick(about_, Qt::Key_Return);
        else
            about_->close();
        return true;
    });
    user.Start();
    click("AboutSpeedButton");
    QVERIFY2(user.Failure().isEmpty(), qPrintable(user.Failure()));
    QVERIFY(errors_.isEmpty());
    QVERIFY(shownModal);
    QCOMPARE(product, QStringLiteral("Product Name: ArcCos Benchmark and Validation Tool"));
    QVERIFY(!about_->isVisible());
    QCOMPARE(about_->result(), result);
}

// The application is created before the test object and so outlives it, along with any form still
// held, since widgets need a living QApplication. The result of qExec, the number of failed tests,
// becomes the exit status that ctest looks at.
int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    QApplication application(argc, argv);
    SetupApplication();
    ReportCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReportCommandsTest.moc"
