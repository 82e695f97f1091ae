// The Routines dialog beside the main window on the offscreen platform:
// a sequence written from a built-in one, assembled, checked and added,
// becomes an item of its precision's radio group that the commands run; an
// assembler error is shown at its line; a refused routine changes nothing;
// a library function is offered by the names its library exports; taking a
// routine out brings the groups back; the Accuracy dialog measures the
// window's routines. Also the column of radio groups, the symbols read from
// a library's file, and the precision a symbol's name suggests.
#include "AccuracyDialog.h"
#include "ApplicationSetup.h"
#include "DialogTesting.h"
#include "FormControls.h"
#include "MainUnit.h"
#include "RadioColumn.h"
#include "RadioGroup.h"
#include "RoutinesDialog.h"
#include "SequenceTemplates.h"

#include "accuracy/AccuracyText.h"
#include "cpu/KestrionCPUID.h"
#include "outside/OutsideRoutines.h"
#include "platform/FloatingPoint.h"
#include "platform/TextFile.h"
#include "variants/ArcCosUnit.h"
#include "variants/RoutineRegistry.h"
#include "variants/VariantTable.h"
#include "worker/WorkerChild.h"
#include "worker/WorkerRoutine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The assembler, the linker and three checks: seconds at most, more on a
// loaded machine.
constexpr int TaskTimeoutMs = 60000;

// The order matters: tests walk this array beside others by index, so place 0 is Single, 1 Double,
// 2 Extended. The same index gives the bit in a data row's precision mask (1 << p), the check box
// to tick, and the block of a Validate All report.
constexpr TPrecision Precisions[] = {TPrecision::Single, TPrecision::Double, TPrecision::Extended};

// These are the object names by which the groups are looked up in the window. Extended leaves the
// switch by break and takes the return below it, so the function ends in a return on every path
// without a default case.
const char* GroupName(TPrecision precision)
{
    switch (precision) {
    case TPrecision::Single:
        return "FunctionSelectionSingleRadioGroup";
    case TPrecision::Double:
        return "FunctionSelectionDoubleRadioGroup";
    case TPrecision::Extended:
        break;
    }
    return "FunctionSelectionExtendedRadioGroup";
}

// Copies the lines out, so that a later pass, which may change the window's report, does not
// change what a test compares.
QStringList LinesOf(IReportLines& report)
{
    QStringList lines;
    for (int i = 0; i < report.Count(); ++i)
        lines << QString::fromStdString(report.Line(i));
    return lines;
}

QStringList FileLines(const std::string& path)
{
    QStringList lines;
    for (const std::string& line : platform::LoadLines(path))
        lines << QString::fromStdString(line);
    return lines;
}

// The texts from top to bottom, so that comparisons cover the order and the number of messages as
// well as their words.
QStringList Items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The precision's word is added because one name may stand in several precisions at once: a
// sequence added in three gives three entries that differ in that word alone. The registry's order
// is kept, so comparing two such lists also finds a routine that moved.
std::vector<std::string> Names(const std::vector<TRoutine>& routines)
{
    std::vector<std::string> names;
    for (const TRoutine& routine : routines)
        names.push_back(routine.Name + " " + PrecisionWord(routine.Precision()));
    return names;
}

// QV's Double code under a name of its own, as the command line would
// have added a routine from outside.
TRoutine OutsideCopy(const std::string& name, TArcCosFunction<double> code = ArcCosQVDouble)
{
    // The source is the name with .s after it, and the dialog's table shows it after the kind:
    // "Second" is listed as "sequence Second.s". No such file is made; the code is a function of
    // this program.
    return {name, TRoutineKind::Sequence, name + ".s", X87Callable(code), nullptr};
}

// Double: (x - 0.3)(x - 0.302) is negative strictly between the two, where
// its square root is an invalid operation; none of the check's arguments
// lies there, the validation sweep's points at 0.301 do. Then QV.
const char* const FaultsNearPointThree =
    "    LOAD_X                        # x\n"
    "    fsub qword ptr [rip + low]    # x - a\n"
    "    LOAD_X                        # x, x - a\n"
    "    fsub qword ptr [rip + high]   # x - b, x - a\n"
    "    fmulp st(1), st(0)            # (x - a)(x - b)\n"
    "    fsqrt                         # invalid when negative\n"
    "    fstp st(0)                    # empty; raised here\n"
    "    LOAD_X\n"
    "    fld1\n"
    "    fadd st(0), st(1)\n"
    "    fld1\n"
    "    fsub st(0), st(2)\n"
    "    fmulp st(1), st(0)\n"
    "    fsqrt\n"
    "    fxch st(1)\n"
    "    fpatan\n"
    "    .section .rodata\n"
    "    .p2align 3\n"
    "low:\n"
    "    .double 0.3\n"
    "high:\n"
    "    .double 0.302\n";

// Closes a message box that comes up while the file dialog is still open,
// saying what it said: a file dialog's accept may ask one (its directory,
// loaded in the background, changed the name box under the typed path),
// and waits in it.
void CloseStrayMessageBox(QPointer<QFileDialog> dialog)
{
    // The timer has to fire inside the message box's own event loop, since accept does not return
    // while the box is up. It sets itself again every 50 ms and stops once a box is closed or the
    // file dialog is hidden or gone. The QPointer turns null if the dialog is destroyed between
    // two ticks.
    QTimer::singleShot(50, [dialog] {
        // The box opens over the file dialog, so while it is up it is the active modal widget. If
        // the file dialog itself is active the cast gives null and the branch below decides
        // whether to look again.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            qWarning("a file dialog asked: %s", qPrintable(box->text()));
            // Cancel ends the wait without agreeing to what was asked. If the file dialog stays
            // open after that, AnswerFileDialog types the path again.
            box->done(QMessageBox::Cancel);
        } else if (dialog && dialog->isVisible()) {
            CloseStrayMessageBox(dialog);
        }
    });
}

// A file dialog answered as a person would: the file's path typed into
// the name box, accepted; typed again if the dialog stays open. Given up
// after some seconds, so that a dialog that never comes fails the test
// rather than hanging it.
void AnswerFileDialog(const QString& path, int tries = 200)
{
    // Call this before the click that opens the dialog: the click does not return until the dialog
    // has closed, so the answer must already be waiting as a timer. 200 tries at 50 ms each make
    // about ten seconds.
    QTimer::singleShot(50, [path, tries] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // fileNameEdit is the object name of the name box in Qt's own file dialog. Without an
        // active modal file dialog there is nothing to search, and null leads to another try.
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name == nullptr) {
            if (tries > 0)
                AnswerFileDialog(path, tries - 1);
            else
                qWarning("no file dialog came to take %s", qPrintable(path));
            return;
        }
        // Typed afresh on each try, because the dialog may have changed the box since the last
        // one.
        name->setText(path);
        // Armed before accept, since accept may itself wait in a message box and the next line
        // would then not return until somebody closed it.
        CloseStrayMessageBox(dialog);
        // QFileDialog's own accept, which takes the file named.
        static_cast<QDialog*>(dialog)->accept();
        // A dialog that took the name has hidden itself. One still visible did not take it, so the
        // same path is offered again with one try fewer, which bounds the repeats.
        if (dialog->isVisible() && tries > 0)
            AnswerFileDialog(path, tries - 1);
    });
}

// The places of the form file, for four items a group.
TRadioColumn FormColumn()
{
    // Three groups from top to bottom, then the Close button. Worked out: the first group covers
    // rows 56 to 160 and the second starts at 169, a gap of 8; the third ends at 384 and Close
    // starts at 520, which leaves 135 free rows for the groups to grow into.
    return {{QRect(736, 56, 153, 105), QRect(735, 169, 153, 105), QRect(736, 280, 153, 105)}, QRect(792, 520, 75, 25)};
}

}  // namespace

// Each private slot is a test, except init and cleanup, which QTest runs around each test and
// around each row of its data. A slot ending in _data fills the table for the slot of the same
// name without the ending. The tests share no state but the fields below, which init and cleanup
// renew, so they can run alone or in any order.
class RoutinesDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolButtonOpensOneDialogBesideAUsableWindow();
    void closingTheWindowAsksWhileTheEditorHoldsUnsavedText();
    void editedTemplateBecomesAnItemAndValidateAllRunsIt();
    void templatesComputeWhatTheirBuiltInsDo_data();
    void templatesComputeWhatTheirBuiltInsDo();
    void assemblerErrorIsShownAtItsLine_data();
    void assemblerErrorIsShownAtItsLine();
    void refusedRoutineLeavesTheGroupsUnchanged_data();
    void refusedRoutineLeavesTheGroupsUnchanged();
    void routineThatFaultsInAPassEndsThePassWithTheMessage();
    void openedFileNamesTheRoutineAndTheMessagesAndSaveWritesIt();
    void libraryFunctionIsChosenFromItsExportsCheckedAndAdded();
    void libraryFunctionNamedInItsFieldStandsBesideTheCLibrarys();
    void vectorSymbolsShowTheirLanesAndAddLibraryAddsEveryArcCos();
    void removingTheSelectedItemSelectsThePlatformRoutine();
    void accuracyDialogMeasuresTheWindowsRoutines();
    void radioColumnGrowsAndKeepsClearOfClose_data();
    void radioColumnGrowsAndKeepsClearOfClose();
    void libraryThatCannotBeReadExportsNothing_data();
    void libraryThatCannotBeReadExportsNothing();
    void symbolPrecisionFollowsTheSuffix_data();
    void symbolPrecisionFollowsTheSuffix();

private:
    // Stands in for the person when the window asks a question: Answer is the reply it gives, and
    // Questions collects the texts that were asked. It must exist before the window does and
    // outlive it, which init and cleanup see to.
    std::unique_ptr<TDialogTesting> dialogs_;
    template <class W>
    W* control(const char* name)
    {
        // Looked up anew on each call, so after showForm has replaced the window the search is
        // made in the new one. A pointer kept from before that call is dangling.
        return Control<W>(form_.get(), name);
    }
    template <class W>
    W* inDialog(const char* name)
    {
        // Needs openDialog first: dialog_ is null in a fresh window.
        return Control<W>(dialog_, name);
    }
    // A new window on these routines in place of the one init made.
    void showForm(TRoutineRegistry routines);
    // The tool button clicked: the window's one Routines dialog.
    void openDialog();
    // Clicks a button of the dialog and waits for what it started to end.
    void clickAndWait(const char* button);
    // The editor's text, the name and the precisions, as a person sets them.
    void writeSequence(const QString& body, const QString& name, const std::vector<TPrecision>& precisions);
    // The texts are read from the widget and not from the registry, so a test can tell whether the
    // window followed a change.
    QStringList itemsOf(TPrecision precision) { return control<RadioGroup>(GroupName(precision))->items(); }

    // The current folder while a test runs, removed with all its files afterwards.
    std::unique_ptr<QTemporaryDir> workDir_;
    // Where the program stood before the test, put back in cleanup.
    QString oldDir_;
    // The window and the dialog keep a reference to the routines.
    TRoutineRegistry routines_;
    // Declared after routines_ and so destroyed before it: the window must not outlive the
    // registry it refers to.
    std::unique_ptr<TMainForm> form_;
    // The window owns the dialog, so this pointer is not deleted here. It is set by openDialog and
    // cleared whenever the window is replaced or destroyed.
    TRoutinesDialog* dialog_ = nullptr;
    // What the window reported as errors in this test, in order. It grows through the test, so a
    // count that stays the same means that no new error came.
    QStringList errors_;
};

void RoutinesDialogTest::init()
{
    // Made before the window, so that a question asked at any time in the window's life finds its
    // answer ready.
    dialogs_ = std::make_unique<TDialogTesting>();
    workDir_ = std::make_unique<QTemporaryDir>();
    oldDir_ = QDir::currentPath();
    // A file written under a relative name now lands in the temporary folder and cannot mix with
    // the files of another test.
    QDir::setCurrent(workDir_->path());
    errors_.clear();
    // The reporter belongs to the class and not to one window, so it also serves the windows that
    // showForm makes later in the same test. It holds a pointer to this object, which lives in
    // main until the tests are over.
    TMainForm::SetErrorReporter([this](const QString& message) { errors_ << message; });
    // A registry as constructed, with nothing added; a test that needs outside routines from the
    // start calls showForm again.
    showForm(TRoutineRegistry());
}

void RoutinesDialogTest::cleanup()
{
    // The window goes first, while the object that answers its questions and the registry are
    // still there.
    form_.reset();
    dialogs_.reset();
    dialog_ = nullptr;
    // Before the temporary folder is removed, so that the process does not stand in a folder that
    // no longer exists.
    QDir::setCurrent(oldDir_);
    workDir_.reset();
}

void RoutinesDialogTest::showForm(TRoutineRegistry routines)
{
    // The old window and its dialog refer to routines_, so they have to be gone before its
    // contents are replaced below.
    form_.reset();
    dialog_ = nullptr;
    routines_ = std::move(routines);
    // The window is given the member and not the argument. What the dialog adds later is therefore
    // seen in routines_, and what a test adds there is seen by the window.
    form_ = std::make_unique<TMainForm>(nullptr, routines_);
    form_->show();
    // Mouse clicks and visibility checks need a window that is really on the screen, so the helper
    // waits until it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void RoutinesDialogTest::openDialog()
{
    // Opened through its button as a person would open it, so the wiring between button and dialog
    // is tested along the way.
    QTest::mouseClick(control<QToolButton>("RoutinesSpeedButton"), Qt::LeftButton);
    dialog_ = form_->RoutinesDialog();
    QVERIFY(dialog_ != nullptr);
    QVERIFY(dialog_->isVisible());
}

void RoutinesDialogTest::clickAndWait(const char* button)
{
    // The spy is made before the click, because a request refused at once may end while the click
    // is still being handled.
    QSignalSpy finished(dialog_, &TRoutinesDialog::TaskFinished);
    QTest::mouseClick(inDialog<QPushButton>(button), Qt::LeftButton);
    // wait counts only signals that come after it is called. If the end has already been recorded,
    // waiting would run into the timeout and fail a task that succeeded.
    if (finished.isEmpty())
        QVERIFY(finished.wait(TaskTimeoutMs));
    QVERIFY(!dialog_->IsBusy());
    // A finished task has to give its button back whatever the outcome, so this holds for refused
    // routines as well.
    QVERIFY(inDialog<QPushButton>(button)->isEnabled());
}

void RoutinesDialogTest::writeSequence(const QString& body, const QString& name,
                                       const std::vector<TPrecision>& precisions)
{
    auto* editor = inDialog<QPlainTextEdit>("SequenceEditor");
    // Selecting all and inserting replaces the text as an edit, with the document marked as
    // changed, the way typing would. Setting the text outright would start a new, unmodified
    // document.
    editor->selectAll();
    editor->insertPlainText(body);
    auto* nameEdit = inDialog<QLineEdit>("RoutineNameEdit");
    nameEdit->clear();
    // Key by key, so that the field sends the signals of typing, which setting its text from code
    // does not send in full.
    QTest::keyClicks(nameEdit, name);
    // In the order of Precisions, as the loop uses one index for both arrays.
    const char* boxes[] = {"SingleBox", "DoubleBox", "ExtendedBox"};
    for (int i = 0; i < 3; ++i) {
        // Boxes that are not wanted are cleared too, since the dialog opens with boxes ticked. For
        // {Double} the three get false, true, false.
        const bool wanted = std::find(precisions.begin(), precisions.end(), Precisions[i]) != precisions.end();
        inDialog<QCheckBox>(boxes[i])->setChecked(wanted);
    }
}

void RoutinesDialogTest::toolButtonOpensOneDialogBesideAUsableWindow()
{
    auto* button = control<QToolButton>("RoutinesSpeedButton");
    QCOMPARE(button->toolTip(), QStringLiteral("Routines (Ctrl+R)"));
    // The sixth button, after Accuracy's at 144.
    QCOMPARE(button->geometry(), QRect(176, 8, 23, 22));
    QVERIFY(!button->icon().isNull());
    QCOMPARE(control<QToolButton>("AccuracySpeedButton")->geometry(), QRect(144, 8, 23, 22));

    openDialog();
    // Not modal, and the window stays enabled: a person can run commands on a routine while its
    // text is still open in the editor.
    QVERIFY(!dialog_->isModal());
    QVERIFY(form_->isEnabled());
    // The table lists what was added and not the built-in routines, so it starts empty and there
    // is nothing to remove.
    QCOMPARE(inDialog<QTableWidget>("RoutineTable")->rowCount(), 0);
    QVERIFY(!inDialog<QPushButton>("RemoveButton")->isEnabled());
    // It starts from the first built-in sequence, and states the rules.
    QCOMPARE(inDialog<QPlainTextEdit>("SequenceEditor")->toPlainText(),
             QString::fromLatin1(SequenceTemplates().front().Body));
    QVERIFY(inDialog<QTextBrowser>("ContractText")->toPlainText().contains(QStringLiteral("LOAD_X")));
    QVERIFY(inDialog<QLabel>("KeepingNote")->text().contains(QStringLiteral("--sequence")));

    // A second click must bring back the same dialog. A second one would have a table and an
    // editor of its own on the same registry.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(form_->findChildren<TRoutinesDialog*>().size(), 1);
    QVERIFY(dialog_->isVisible());
    // With nothing added, nothing of the window changed.
    for (const TPrecision precision : Precisions)
        QCOMPARE(itemsOf(precision).size(), 4);
    // Extended is the lowest group, so it would have moved if either group above it had grown.
    QCOMPARE(control<RadioGroup>(GroupName(TPrecision::Extended))->geometry(), FormColumn().Groups[2]);
}

// The text of a template as it came asks nothing; typed into, it asks
// until it is saved to a file.
void RoutinesDialogTest::closingTheWindowAsksWhileTheEditorHoldsUnsavedText()
{
    openDialog();
    auto* editor = inDialog<QPlainTextEdit>("SequenceEditor");
    // Text the dialog loaded itself does not count as a person's work; the typing that follows
    // does.
    QVERIFY(!dialog_->HasUnsavedText());
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("    # mine"));
    QVERIFY(dialog_->HasUnsavedText());

    // The refusal must reach the window's close, which then returns false and leaves both windows
    // open.
    dialogs_->Answer = false;
    QVERIFY(!form_->close());
    QVERIFY(form_->isVisible());
    QVERIFY(dialog_->isVisible());
    QCOMPARE(dialogs_->Questions.size(), 1);
    QVERIFY2(dialogs_->Questions[0].contains(QStringLiteral("neither added nor saved")),
             qPrintable(dialogs_->Questions[0]));

    // Saved by path, without the file dialog, as the subject here is the unsaved mark and not the
    // choice of a file.
    QVERIFY(dialog_->SaveSequenceFile(workDir_->filePath(QStringLiteral("Mine.s"))));
    QVERIFY(!dialog_->HasUnsavedText());
    QVERIFY(form_->close());
    // Still the one question from the first attempt: after the save the window closed without
    // asking.
    QCOMPARE(dialogs_->Questions.size(), 1);
    // The dialog hid with the window.
    QVERIFY(!dialog_->isVisible());
}

void RoutinesDialogTest::editedTemplateBecomesAnItemAndValidateAllRunsIt()
{
    openDialog();
    // HRB, its x*x made by one instruction on the copy of x instead of a
    // second copy: the same rounding, so the same results as HRB's.
    auto* templates = inDialog<QComboBox>("TemplateList");
    // The entry may say more than the short name, so its beginning is matched.
    const int hrb = templates->findText(QStringLiteral("HRB"), Qt::MatchStartsWith);
    // -1 would mean not found, and 0 is the template already loaded when the dialog opens, which
    // would not show that choosing one changes the text.
    QVERIFY(hrb > 0);
    templates->setCurrentIndex(hrb);
    // Qt sends activated for a person's choice and not for an index set from code, so the test
    // sends it by hand. Without it the dialog would not hear of a choice.
    emit templates->activated(hrb);
    auto* editor = inDialog<QPlainTextEdit>("SequenceEditor");
    // The list holds the templates in the order of SequenceTemplates, so one index serves both.
    QCOMPARE(editor->toPlainText(), QString::fromLatin1(SequenceTemplates()[hrb].Body));
    QTextCursor cursor = editor->document()->find(QStringLiteral("fld st(0)                   # x, x, x"));
    QVERIFY(!cursor.isNull());
    // find leaves its match selected. These three moves widen that to two whole lines: back to the
    // start of the line, then on to the next one and to its end, keeping the anchor. The line end
    // after the second line stays outside, so the typed line replaces both without joining the one
    // that follows.
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Makes sure that the second selected line is the multiplication that uses up the copy. If the
    // template were laid out otherwise, the replacement would leave the x87 stack out of balance.
    QVERIFY(cursor.selectedText().contains(QStringLiteral("fmulp st(1), st(0)")));
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, QStringLiteral("    fmul st(0), st(0)           # x*x, x"));
    QTest::keyClicks(inDialog<QLineEdit>("RoutineNameEdit"), QStringLiteral("Squared"));

    // While it is assembled and checked the dialog says so and takes no
    // second request.
    QSignalSpy finished(dialog_, &TRoutinesDialog::TaskFinished);
    // clickAndWait is not used here, because the state between the click and the end of the task
    // is what the next lines look at.
    QTest::mouseClick(inDialog<QPushButton>("AddSequenceButton"), Qt::LeftButton);
    QVERIFY(dialog_->IsBusy());
    QVERIFY(!inDialog<QPushButton>("AssembleButton")->isEnabled());
    QVERIFY(!inDialog<QPushButton>("AddSequenceButton")->isEnabled());
    QVERIFY(inDialog<QProgressBar>("BusyBar")->isVisible());
    QCOMPARE(dialog_->cursor().shape(), Qt::BusyCursor);
    QVERIFY(finished.wait(TaskTimeoutMs));
    QVERIFY(!dialog_->IsBusy());
    QVERIFY(!inDialog<QProgressBar>("BusyBar")->isVisible());
    QCOMPARE(dialog_->cursor().shape(), Qt::ArrowCursor);
    const QStringList messages = Items(inDialog<QListWidget>("SequenceMessages"));
    QCOMPARE(messages.size(), 1);
    // The test ticked no box, so this also shows that a new dialog has all three precisions
    // chosen.
    QVERIFY2(messages[0].startsWith(QStringLiteral("Squared added in Single, Double and Extended")),
             qPrintable(messages.join('\n')));

    // The list, the registry and each group have it after the built-ins.
    auto* table = inDialog<QTableWidget>("RoutineTable");
    // One addition in three precisions makes three rows, and each can be removed by itself.
    QCOMPARE(table->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(table->item(row, 0)->text(), QStringLiteral("Squared"));
        QCOMPARE(table->item(row, 1)->text(), QString::fromLatin1(PrecisionWord(Precisions[row])));
        QCOMPARE(table->item(row, 2)->text(), QStringLiteral("sequence (from the editor)"));
    }
    for (const TPrecision precision : Precisions) {
        QStringList expected;
        // The built-ins keep their places and the new name comes last. Item numbers 0 to 3
        // therefore still mean the same routines after an addition.
        for (const TRoutine& routine : routines_.BuiltIns(precision))
            expected << QString::fromStdString(routine.Name);
        expected << QStringLiteral("Squared");
        QCOMPARE(itemsOf(precision), expected);
        QCOMPARE(routines_.Added(precision).size(), std::size_t(1));
    }

    // The column grew to fit, each item at least its own height, nothing
    // overlapping and all of it in the window.
    QRect previous;
    // previous starts as an empty rectangle, which intersects nothing, so the first group passes.
    // After the loop it holds the Extended group, which is then compared with Close.
    for (const TPrecision precision : Precisions) {
        auto* group = control<RadioGroup>(GroupName(precision));
        QVERIFY(group->geometry().height() > FormColumn().Groups[0].height());
        QVERIFY(!group->geometry().intersects(previous));
        previous = group->geometry();
        QVERIFY(form_->centralWidget()->rect().contains(group->geometry()));
        for (int i = 0; i < group->count(); ++i) {
            QRadioButton* item = group->button(i);
            QVERIFY(item->isVisible());
            QVERIFY(group->rect().contains(item->geometry()));
            // A row squeezed below its size hint would cut off the text.
            QVERIFY(item->height() >= item->sizeHint().height());
            if (i > 0)
                QVERIFY(!item->geometry().intersects(group->button(i - 1)->geometry()));
        }
    }
    QVERIFY(!previous.intersects(control<QPushButton>("CloseBitBtn")->geometry()));
    // One added row in each group still fits above Close, so neither the button nor the window's
    // size may change.
    QCOMPARE(control<QPushButton>("CloseBitBtn")->geometry(), FormColumn().Close);
    QCOMPARE(form_->size(), QSize(905, 562));

    // Validate All takes it as a built-in: its three lines after HRB's
    // and PLW's in each precision, the same as HRB's under its own name.
    QTest::mouseClick(control<QPushButton>("ValidateAllButton"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    const QStringList report = LinesOf(form_->ReportLines());
    // Three precisions, five routines in each (four built-in and Squared), three lines for each
    // routine: 45.
    QCOMPARE(report.size(), 3 * 5 * 3);
    const QString hrbName = QString::fromLatin1(ArcCosVariants[2].Name);
    for (int p = 0; p < 3; ++p) {
        const int block = p * 15;
        for (int pass = 0; pass < 3; ++pass) {
            const QString hrbLine = report[block + 6 + pass];
            QVERIFY2(hrbLine.startsWith(hrbName + u'\t' + QString::fromLatin1(PrecisionWord(Precisions[p]))),
                     qPrintable(hrbLine));
            // The name is cut off HRB's line and Squared put in its place; everything after it
            // must agree to the character. This works because the two sequences round alike at
            // each step.
            QCOMPARE(report[block + 12 + pass], QStringLiteral("Squared") + hrbLine.mid(hrbName.size()));
        }
    }
    const QStringList log = FileLines(form_->validationFileName());
    // Two lines stand before the 45 of the report and one after them, so the middle part is
    // compared with what the window shows.
    QCOMPARE(log.size(), 2 + 45 + 1);
    QCOMPARE(log.mid(2, 45), report);
}

void RoutinesDialogTest::templatesComputeWhatTheirBuiltInsDo_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("variant");
    for (int i = 0; i < static_cast<int>(SequenceTemplates().size()); ++i) {
        // The variant table names them ArcCos_<name>_IA32_1.
        const QString name = QStringLiteral("ArcCos_%1_IA32_1").arg(QString::fromLatin1(SequenceTemplates()[i].Name));
        // A template without a built-in of its name keeps -1. The row is still made, and the test
        // then fails under that template's name instead of leaving it out unnoticed.
        int variant = -1;
        for (int v = 0; v < ArcCosVariantCount; ++v)
            if (name == QString::fromLatin1(ArcCosVariants[v].Name))
                variant = v;
        QTest::newRow(SequenceTemplates()[i].Name) << i << variant;
    }
}

void RoutinesDialogTest::templatesComputeWhatTheirBuiltInsDo()
{
    QFETCH(int, index);
    QFETCH(int, variant);
    QVERIFY(variant >= 0);
    openDialog();
    auto* templates = inDialog<QComboBox>("TemplateList");
    templates->setCurrentIndex(index);
    emit templates->activated(index);
    QTest::keyClicks(inDialog<QLineEdit>("RoutineNameEdit"), QStringLiteral("Copy"));
    clickAndWait("AddSequenceButton");
    // Read back from the registry in each precision. at throws if one is missing, so a routine
    // that was not added cannot pass by being skipped.
    const std::vector<TRoutine> added = {routines_.Added(TPrecision::Single).at(0),
                                         routines_.Added(TPrecision::Double).at(0),
                                         routines_.Added(TPrecision::Extended).at(0)};
    // Bit for bit the built-in's unrounded results, across [-1, 1].
    for (int k = -64; k <= 64; ++k) {
        // Multiples of 1/64 are exact in all three formats, so the casts below change nothing and
        // each precision gets the same argument. k = -64, 0 and 64 give -1, 0 and 1; k = 1 gives
        // 0.015625; together 129 points.
        const long double x = k / 64.0L;
        const TArcCosVariant& builtIn = ArcCosVariants[variant];
        // The added routine is loaded into this process to be called directly. The template
        // argument says in which format x is passed; the results are compared before they are
        // rounded to it.
        QCOMPARE(TRoutineCall<float>(worker::LoadedHere(added[0]))(static_cast<float>(x)),
                 builtIn.Single(static_cast<float>(x)));
        QCOMPARE(TRoutineCall<double>(worker::LoadedHere(added[1]))(static_cast<double>(x)),
                 builtIn.Double(static_cast<double>(x)));
        QCOMPARE(TRoutineCall<long double>(worker::LoadedHere(added[2]))(x), builtIn.Extended(x));
    }
}

void RoutinesDialogTest::assemblerErrorIsShownAtItsLine_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("expected");  // the messages' starts
    QTest::addColumn<QList<int>>("lines");      // the line each names, 0 for none

    // Lines count from 1 in the text as the editor shows it: fsqr stands on the fourth, after
    // LOAD_X on the first. Whatever is put around the text for the assembler must not shift the
    // number.
    QTest::newRow("misspelt instruction") << QStringLiteral("    LOAD_X\n    fld1\n    fadd st(0), st(1)\n    fsqr\n")
                                          << QStringList{"Broken:4: Error: no such instruction"} << QList<int>{4};
    QTest::newRow("conditional left open")
        << QStringLiteral("    LOAD_X\n    .if 1\n    fld1\n")
        << QStringList{"Broken: Error: end of file inside conditional", "Broken:2: Error: here is the start"}
        << QList<int>{0, 2};
    QTest::newRow("no such register") << QStringLiteral(
                                             "# x87 has eight\n    LOAD_X\n    fld1\n    fadd st(0), st(9)\n")
                                      << QStringList{"Broken:4: Error: junk"} << QList<int>{4};
}

void RoutinesDialogTest::assemblerErrorIsShownAtItsLine()
{
    QFETCH(QString, body);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, lines);
    openDialog();
    writeSequence(body, QStringLiteral("Broken"), {TPrecision::Single, TPrecision::Double, TPrecision::Extended});
    clickAndWait("AssembleButton");

    auto* messages = inDialog<QListWidget>("SequenceMessages");
    const QStringList shown = Items(messages);
    // The number must agree as well, so an extra message, such as one about a file made for the
    // assembler, would fail here.
    QCOMPARE(shown.size(), expected.size());
    auto* editor = inDialog<QPlainTextEdit>("SequenceEditor");
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(shown[i].startsWith(expected[i]), qPrintable(shown[i]));
        // A click on a message puts the cursor at the start of the line it
        // names, selecting nothing, and leaves the focus on the messages; a
        // double click goes on into the editor.
        editor->moveCursor(QTextCursor::End);
        const int end = editor->textCursor().position();
        // visualItemRect gives places in the list's viewport, so the clicks have to go to the
        // viewport and not to the list.
        const QPoint at = messages->visualItemRect(messages->item(i)).center();
        QTest::mouseClick(messages->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!editor->textCursor().hasSelection());
        QVERIFY(!editor->hasFocus());
        // A message without a line leaves the cursor where it was. The double click is not tried
        // for it.
        if (lines[i] == 0) {
            QCOMPARE(editor->textCursor().position(), end);
            continue;
        }
        const QTextCursor cursor = editor->textCursor();
        // Blocks count from 0, the messages from 1.
        QCOMPARE(cursor.blockNumber() + 1, lines[i]);
        QCOMPARE(cursor.positionInBlock(), 0);
        QTest::mouseDClick(messages->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(editor->hasFocus());
        QVERIFY(!editor->textCursor().hasSelection());
        QCOMPARE(editor->textCursor().blockNumber() + 1, lines[i]);
        // The double click left the focus in the editor. It is handed back so that the next
        // message's single click can again be shown not to take it.
        messages->setFocus();
    }
    // Nothing reached the registry or the window.
    QCOMPARE(routines_.Routines().size(), TRoutineRegistry().Routines().size());
    for (const TPrecision precision : Precisions)
        QCOMPARE(itemsOf(precision).size(), 4);
    QVERIFY(errors_.isEmpty());
}

void RoutinesDialogTest::refusedRoutineLeavesTheGroupsUnchanged_data()
{
    QTest::addColumn<bool>("sequence");    // else a library function
    QTest::addColumn<QString>("body");     // of the sequence
    QTest::addColumn<QString>("name");     // of the sequence, or the symbol
    QTest::addColumn<QString>("library");  // of the function
    QTest::addColumn<int>("precisions");   // bits: Single 1, Double 2, Extended 4
    QTest::addColumn<QString>("message");  // what the dialog shows contains

    const QString qv = QString::fromLatin1(SequenceTemplates().front().Body);
    // PLANTED_LIBRARY is a path set by the build. That library has functions that behave badly on
    // purpose, each under a name of its own.
    const QString planted = QStringLiteral(PLANTED_LIBRARY);
    // The x pushed first is never used up, so it lies under the result at the end: two values
    // where one belongs. All three precisions are asked for (7), and the message names Single, the
    // first to fail.
    QTest::newRow("sequence leaves a value on the stack")
        << true << QStringLiteral("    LOAD_X\n") + qv << "Leaky"
        << "" << 7 << "routine Leaky (Single) refused: it left 2 values on the x87 stack at x = 0.5";
    // rbx belongs to the caller in the x86-64 calling convention of System V, so a routine must
    // hand it back unchanged. The arithmetic after it is sound, which leaves the register as the
    // sole reason to refuse.
    QTest::newRow("sequence changes rbx")
        << true << QStringLiteral("    mov rbx, 1\n") + qv << "ClobbersRbx"
        << "" << 4 << "routine ClobbersRbx (Extended) refused: it changed the register rbx";
    // Names must be unique within a precision, and the built-ins' names count as taken.
    QTest::newRow("name of a built-in") << true << qv << QString::fromLatin1(ArcCosVariants[1].Name) << "" << 2
                                        << "A Double routine named ArcCos_QV_IA32_1 is there already";
    QTest::newRow("name against the rule")
        << true << qv << "my-arccos"
        << "" << 7 << "'my-arccos' cannot name a routine: a name is letters, digits and _ only";
    QTest::newRow("no name") << true << qv << ""
                             << "" << 7 << "Give the routine a name";
    // The name and the text are in order here, so that the missing precision is what the dialog
    // complains about.
    QTest::newRow("no precision") << true << qv << "Mine"
                                  << "" << 0 << "Tick the precisions";
    // A C function returns a float in xmm0, so even a single value left on the x87 stack is too
    // many. A sequence leaves its result there, which is why the first row above speaks of 2
    // values and this one of 1.
    QTest::newRow("function leaves a value on the stack")
        << false << ""
        << "planted_leaky" << planted << 1
        << "routine planted_leaky (Single) refused: it left 1 value on the x87 stack";
    // The crash must end a child process and come back as a message. If the function ran in this
    // process, the whole test program would go down with it.
    QTest::newRow("function crashes") << false << ""
                                      << "planted_crash" << planted << 1
                                      << "routine planted_crash (Single) refused: it crashed with signal SIGSEGV";
    QTest::newRow("symbol not there") << false << ""
                                      << "no_such_acos" << planted << 2 << "has no symbol 'no_such_acos'";
    QTest::newRow("library not there") << false << ""
                                       << "nowhere_acos"
                                       << "/nonexistent/libnothing.so" << 2
                                       << "the library '/nonexistent/libnothing.so' cannot be loaded";
    // The C library's functions are among the registry's routines from the start, so adding acosf
    // under its own name is a duplicate.
    QTest::newRow("name of the C library's") << false << ""
                                             << "acosf"
                                             << "libm.so.6" << 1 << "A Single routine named acosf is there already";
}

void RoutinesDialogTest::refusedRoutineLeavesTheGroupsUnchanged()
{
    QFETCH(bool, sequence);
    QFETCH(QString, body);
    QFETCH(QString, name);
    QFETCH(QString, library);
    QFETCH(int, precisions);
    QFETCH(QString, message);
    openDialog();
    // Names and their order, taken before the attempt, so that a routine added and then left
    // behind would be seen.
    const std::vector<std::string> before = Names(routines_.Routines());
    QStringList groupsBefore[3];
    for (int p = 0; p < 3; ++p)
        groupsBefore[p] = itemsOf(Precisions[p]);

    QListWidget* messages = nullptr;
    if (sequence) {
        // The mask is taken apart by place: 7 ticks all three, 4 Extended alone, and 0 leaves the
        // list empty, which is the case without a precision.
        std::vector<TPrecision> chosen;
        for (int p = 0; p < 3; ++p)
            if (precisions & (1 << p))
                chosen.push_back(Precisions[p]);
        writeSequence(body, name, chosen);
        clickAndWait("AddSequenceButton");
        messages = inDialog<QListWidget>("SequenceMessages");
    } else {
        // The second page, where functions from libraries are added; a mouse click needs its
        // button to be visible.
        dialog_->findChild<QTabWidget*>("AddTabs")->setCurrentIndex(1);
        auto* libraryEdit = inDialog<QLineEdit>("LibraryEdit");
        libraryEdit->setText(library);
        // Setting the text from code does not send editingFinished, which is the signal a person
        // sends by leaving the field or pressing Enter.
        emit libraryEdit->editingFinished();
        inDialog<QComboBox>("SymbolBox")->setEditText(name);
        // A function has one precision, so the mask becomes an index: 1 gives 0, 2 gives 1,
        // anything else gives 2.
        const int precision = precisions == 1 ? 0 : precisions == 2 ? 1 : 2;
        inDialog<QComboBox>("FunctionPrecisionBox")->setCurrentIndex(precision);
        clickAndWait("AddFunctionButton");
        messages = inDialog<QListWidget>("FunctionMessages");
    }
    const QString shown = Items(messages).join('\n');
    QVERIFY2(shown.contains(message), qPrintable(shown));
    // Refusals are shown in this red. The check comes after the one on the text, which has already
    // failed if the list is empty, so the first item exists.
    QCOMPARE(messages->item(0)->foreground().color(), QColor(170, 0, 0));

    // Neither the registry nor the groups may keep a part of a refused routine, even if it was
    // refused in one of several precisions.
    QCOMPARE(Names(routines_.Routines()), before);
    for (int p = 0; p < 3; ++p)
        QCOMPARE(itemsOf(Precisions[p]), groupsBefore[p]);
    QCOMPARE(inDialog<QTableWidget>("RoutineTable")->rowCount(), 0);
    QVERIFY(errors_.isEmpty());
}

void RoutinesDialogTest::routineThatFaultsInAPassEndsThePassWithTheMessage()
{
    openDialog();
    writeSequence(QString::fromLatin1(FaultsNearPointThree), QStringLiteral("Faulty"), {TPrecision::Double});
    clickAndWait("AddSequenceButton");
    // For Double alone.
    QCOMPARE(itemsOf(TPrecision::Single).size(), 4);
    QCOMPARE(itemsOf(TPrecision::Extended).size(), 4);
    QCOMPARE(itemsOf(TPrecision::Double).size(), 5);
    QCOMPARE(itemsOf(TPrecision::Double).back(), QStringLiteral("Faulty"));

    auto* group = control<RadioGroup>(GroupName(TPrecision::Double));
    // On its round button: a short name leaves the item's middle empty.
    QTest::mouseClick(group->button(4), Qt::LeftButton, {}, QPoint(6, group->button(4)->height() / 2));
    QCOMPARE(form_->SelectedRoutine(TPrecision::Double).Name, std::string("Faulty"));
    // The sweep reaches arguments between 0.3 and 0.302, where the square root's operand is
    // negative. The exception must come back as one error message and not stop the program.
    QTest::mouseClick(control<QPushButton>("ValidateDoublePrecisionButton"), Qt::LeftButton);
    QCOMPARE(errors_.size(), 1);
    const QString prefix = QStringLiteral("Invalid floating point operation in Faulty (Double) at x = ");
    QVERIFY2(errors_[0].startsWith(prefix), qPrintable(errors_[0]));
    // What follows the prefix is read as the argument. Text that is no number gives 0, which the
    // range check on the next line rejects.
    const double x = errors_[0].mid(prefix.size()).toDouble();
    QVERIFY2(x > 0.3 && x < 0.302, qPrintable(errors_[0]));
    // A pass that failed leaves no lines behind, not even those of the sweeps before the fault.
    QCOMPARE(form_->ReportLines().Count(), 0);
    // The pass was left in the middle of the arithmetic, so the x87 control word has to be put
    // back, or later calculations would run under other rounding or exception settings.
    QVERIFY(platform::DefaultControlWordInForce());

    // The window goes on: the next pass runs whole.
    group->setItemIndex(0);
    QTest::mouseClick(control<QPushButton>("ValidateDoublePrecisionButton"), Qt::LeftButton);
    // errors_ is not cleared between the passes: still 1 means that the second pass reported
    // nothing.
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(form_->ReportLines().Count(), 3);
}

void RoutinesDialogTest::openedFileNamesTheRoutineAndTheMessagesAndSaveWritesIt()
{
    openDialog();
    // The half-angle form in a file with CR LF line ends and a misspelt
    // instruction on line 3.
    const QByteArray halfAngle =
        "    LOAD_X\r\n    fld1\r\n    fsbu st(0), st(1)\r\n    fsqrt\r\n    fld1\r\n"
        "    faddp st(2), st(0)\r\n    fxch st(1)\r\n    fsqrt\r\n    fpatan\r\n"
        "    fadd st(0), st(0)\r\n";
    const QString broken = workDir_->filePath(QStringLiteral("Broken_Half.s"));
    {
        // In a scope of its own, so that the file is closed and its contents written out before
        // the dialog opens it.
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(halfAngle);
    }
    // Set up before the click, which does not return until the file dialog is closed.
    AnswerFileDialog(broken);
    QTest::mouseClick(inDialog<QPushButton>("OpenSequenceButton"), Qt::LeftButton);
    QCOMPARE(dialog_->SequenceFile(), broken);
    auto* editor = inDialog<QPlainTextEdit>("SequenceEditor");
    // The editor holds plain line feeds. If the carriage returns stayed, they would be passed to
    // the assembler or count as lines of their own.
    QCOMPARE(editor->toPlainText(), QString::fromLatin1(QByteArray(halfAngle).replace("\r\n", "\n")));
    // The name comes from the file's name without its ending.
    QCOMPARE(inDialog<QLineEdit>("RoutineNameEdit")->text(), QStringLiteral("Broken_Half"));
    clickAndWait("AssembleButton");
    const QStringList messages = Items(inDialog<QListWidget>("SequenceMessages"));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QStringLiteral("Broken_Half.s:3: Error: no such instruction")),
             qPrintable(messages[0]));

    // Mended and saved under another name: the file holds the editor's text.
    QTextCursor cursor = editor->document()->find(QStringLiteral("fsbu"));
    cursor.insertText(QStringLiteral("fsub"));
    const QString saved = workDir_->filePath(QStringLiteral("Half.s"));
    AnswerFileDialog(saved);
    QTest::mouseClick(inDialog<QPushButton>("SaveSequenceButton"), Qt::LeftButton);
    QCOMPARE(dialog_->SequenceFile(), saved);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared with the whole text of the editor, so the save neither adds nor loses a line end.
    QCOMPARE(QString::fromUtf8(file.readAll()), editor->toPlainText());
    QVERIFY(!editor->document()->isModified());

    // Added as it was saved, the routine's source is the file.
    QTest::mouseClick(inDialog<QCheckBox>("SingleBox"), Qt::LeftButton);
    QVERIFY(!inDialog<QCheckBox>("SingleBox")->isChecked());
    // Assembling runs the same check as adding but leaves the registry alone. The single routine
    // counted after the next click therefore comes from that click.
    clickAndWait("AssembleButton");
    QVERIFY2(Items(inDialog<QListWidget>("SequenceMessages"))
                 .join('\n')
                 .contains(QStringLiteral("assembled and checked in Double and Extended")),
             qPrintable(Items(inDialog<QListWidget>("SequenceMessages")).join('\n')));
    clickAndWait("AddSequenceButton");
    const std::vector<TRoutine> added = routines_.Added(TPrecision::Double);
    QCOMPARE(added.size(), std::size_t(1));
    // Saving under another name does not rename the routine: it keeps the name it got when the
    // file was opened, while its source is now the saved file.
    QCOMPARE(added[0].Name, std::string("Broken_Half"));
    QCOMPARE(QString::fromStdString(added[0].Source), saved);
    QVERIFY(routines_.Added(TPrecision::Single).empty());
    QCOMPARE(inDialog<QTableWidget>("RoutineTable")->item(0, 2)->text(), QStringLiteral("sequence ") + saved);
}

void RoutinesDialogTest::libraryFunctionNamedInItsFieldStandsBesideTheCLibrarys()
{
    openDialog();
    dialog_->findChild<QTabWidget*>("AddTabs")->setCurrentIndex(1);
    auto* libraryEdit = inDialog<QLineEdit>("LibraryEdit");
    libraryEdit->setText(QStringLiteral("libm.so.6"));
    emit libraryEdit->editingFinished();
    inDialog<QComboBox>("SymbolBox")->setEditText(QStringLiteral("acos"));
    // The box lists the precisions in the order of the enumeration, so the value serves as the
    // index.
    inDialog<QComboBox>("FunctionPrecisionBox")->setCurrentIndex(static_cast<int>(TPrecision::Double));
    // Under its symbol's name it clashes with the C library's own acos.
    clickAndWait("AddFunctionButton");
    QVERIFY2(Items(inDialog<QListWidget>("FunctionMessages")).join('\n').contains(QStringLiteral("already")),
             qPrintable(Items(inDialog<QListWidget>("FunctionMessages")).join('\n')));
    QCOMPARE(inDialog<QTableWidget>("RoutineTable")->rowCount(), 0);

    // A name given here is used for the routine in place of the symbol's, which removes the clash.
    // The symbol looked up is still acos, as the source in the last column shows.
    inDialog<QLineEdit>("FunctionNameEdit")->setText(QStringLiteral("LibmAcos"));
    clickAndWait("AddFunctionButton");
    auto* table = inDialog<QTableWidget>("RoutineTable");
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("LibmAcos"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Double"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("library function libm.so.6:acos"));
    QCOMPARE(itemsOf(TPrecision::Double).back(), QStringLiteral("LibmAcos"));
}

void RoutinesDialogTest::vectorSymbolsShowTheirLanesAndAddLibraryAddsEveryArcCos()
{
    openDialog();
    dialog_->findChild<QTabWidget*>("AddTabs")->setCurrentIndex(1);
    auto* libraryEdit = inDialog<QLineEdit>("LibraryEdit");
    auto* symbols = inDialog<QComboBox>("SymbolBox");
    libraryEdit->setText(QStringLiteral(PLANTED_VECTOR_LIBRARY));
    emit libraryEdit->editingFinished();
    // These names follow the x86 vector function naming: after _ZGV a letter for the instruction
    // set (b SSE, d AVX2), N for no mask, the number of lanes, and v for a vector argument. Eight
    // floats of 32 bits fill the 256 bits of an AVX2 register.
    const int avx2 = symbols->findText(QStringLiteral("_ZGVdN8v_planted_acosf"));
    QVERIFY(avx2 >= 0);
    QCOMPARE(symbols->itemData(avx2, Qt::ToolTipRole).toString(), QStringLiteral("8 lanes, AVX2"));
    // Picking the Double one sets its precision and says its lanes.
    symbols->setCurrentIndex(symbols->findText(QStringLiteral("_ZGVbN2v_planted_acos")));
    // Double because the name inside ends in acos without a suffix, and b with 2 gives two doubles
    // in a 128-bit SSE register.
    QCOMPARE(inDialog<QComboBox>("FunctionPrecisionBox")->currentIndex(), static_cast<int>(TPrecision::Double));
    QCOMPARE(inDialog<QLabel>("SymbolNote")->text(), QStringLiteral("a vector function: 2 lanes, SSE"));

    // Takes the library as a whole, whatever symbol is chosen in the box at that moment.
    clickAndWait("AddLibraryButton");
    const QString messages = Items(inDialog<QListWidget>("FunctionMessages")).join('\n');
    auto* table = inDialog<QTableWidget>("RoutineTable");
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 0)->text();
    QVERIFY2(names.contains(QStringLiteral("_ZGVdN8v_planted_acosf")), qPrintable(messages));
    QVERIFY2(names.contains(QStringLiteral("_ZGVbN4v_lanebound_acosf")), qPrintable(names.join(' ')));
    QVERIFY2(names.contains(QStringLiteral("planted_acosf")), qPrintable(names.join(' ')));
    // acosh is the inverse hyperbolic cosine. Its name contains acos, so a plain search for those
    // letters would take it in.
    QVERIFY2(!names.contains(QStringLiteral("planted_acoshf")), qPrintable(names.join(' ')));
    QVERIFY2(!names.contains(QStringLiteral("planted_acosf32")), qPrintable(names.join(' ')));
    QVERIFY2(messages.contains(QStringLiteral("routines added")), qPrintable(messages));
    QCOMPARE(itemsOf(TPrecision::Double).back(), QStringLiteral("_ZGVbN2v_planted_acos"));
}

void RoutinesDialogTest::libraryFunctionIsChosenFromItsExportsCheckedAndAdded()
{
    openDialog();
    dialog_->findChild<QTabWidget*>("AddTabs")->setCurrentIndex(1);
    auto* libraryEdit = inDialog<QLineEdit>("LibraryEdit");
    auto* symbols = inDialog<QComboBox>("SymbolBox");
    // Reads the list anew on each call, because it is filled again whenever the library changes.
    auto symbolItems = [symbols] {
        QStringList items;
        for (int i = 0; i < symbols->count(); ++i)
            items << symbols->itemText(i);
        return items;
    };

    // By a name the loader finds: the C library's three among them.
    libraryEdit->setText(QStringLiteral("libm.so.6"));
    emit libraryEdit->editingFinished();
    for (const char* symbol : {"acos", "acosf", "acosl", "acosf32"})
        QVERIFY2(symbolItems().contains(QString::fromLatin1(symbol)), symbol);
    // The filter ignores case, so a library that spells its functions in capitals is offered as
    // well.
    for (const QString& symbol : symbolItems())
        QVERIFY2(symbol.contains(QStringLiteral("acos"), Qt::CaseInsensitive), qPrintable(symbol));

    // By its path: the planted library's three arccos functions, not the
    // others it exports.
    const QString planted = QStringLiteral(PLANTED_LIBRARY);
    AnswerFileDialog(planted);
    QTest::mouseClick(inDialog<QPushButton>("BrowseLibraryButton"), Qt::LeftButton);
    QCOMPARE(libraryEdit->text(), planted);
    // The exact list in its order: symbols of the library named before must be gone, and the
    // planted functions without acos in their names must be absent.
    QCOMPARE(symbolItems(), (QStringList{"planted_acos", "planted_acosf", "planted_acosl"}));
    QVERIFY2(inDialog<QLabel>("SymbolNote")->text().startsWith(QStringLiteral("3 functions")),
             qPrintable(inDialog<QLabel>("SymbolNote")->text()));
    // Typing or picking a symbol sets the precision its name says.
    auto* precision = inDialog<QComboBox>("FunctionPrecisionBox");
    // The precision follows the text as it grows: at planted_acos it is Double, and the last
    // letter makes it Extended.
    QTest::keyClicks(symbols->lineEdit(), QStringLiteral("planted_acosl"));
    QCOMPARE(precision->currentIndex(), static_cast<int>(TPrecision::Extended));
    symbols->lineEdit()->clear();
    // Back to Double by typing, so the precision is worked out again for each text and does not
    // stick at what the last symbol set.
    QTest::keyClicks(symbols->lineEdit(), QStringLiteral("planted_acos"));
    QCOMPARE(precision->currentIndex(), static_cast<int>(TPrecision::Double));
    symbols->setCurrentIndex(symbols->findText(QStringLiteral("planted_acosf")));
    QCOMPARE(precision->currentIndex(), static_cast<int>(TPrecision::Single));
    clickAndWait("AddFunctionButton");
    const QStringList messages = Items(inDialog<QListWidget>("FunctionMessages"));
    QVERIFY2(messages.join('\n').contains(QStringLiteral("planted_acosf added in Single")),
             qPrintable(messages.join('\n')));

    auto* table = inDialog<QTableWidget>("RoutineTable");
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("planted_acosf"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Single"));
    QCOMPARE(table->item(0, 2)->text(),
             QStringLiteral("library function ") + planted + QStringLiteral(":planted_acosf"));
    QCOMPARE(itemsOf(TPrecision::Single).back(), QStringLiteral("planted_acosf"));
    // A function takes arguments of one type, so it joins the group of one precision and the
    // others stay at four.
    QCOMPARE(itemsOf(TPrecision::Double).size(), 4);
    // The function itself, with its planted error at 0.25.
    TRoutine added;
    // Loading may throw. Caught here, its message becomes the reason of the failure and does not
    // end the whole program.
    try {
        added = worker::LoadedHere(routines_.Added(TPrecision::Single).at(0));
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QCOMPARE(TRoutineCall<float>(added)(0.5f), static_cast<long double>(std::acos(0.5f)));
    // nextafter towards 4 is the next float above the C library's result. Equality here shows that
    // the planted function was really called, since the C library's acosf would give the value
    // without that step.
    QCOMPARE(TRoutineCall<float>(added)(0.25f), static_cast<long double>(std::nextafter(std::acos(0.25f), 4.0f)));
    QVERIFY(errors_.isEmpty());
}

void RoutinesDialogTest::removingTheSelectedItemSelectsThePlatformRoutine()
{
    // Two Double routines from outside, as the command line gives them:
    // there from the start, in the group and in the dialog's list.
    TRoutineRegistry routines;
    // Added before the window is made, because the routines must already be there when it fills
    // its groups. Two different codes are used, so the entries differ in more than their names.
    routines.Add(OutsideCopy("First"));
    routines.Add(OutsideCopy("Second", ArcCosHRBDouble));
    showForm(std::move(routines));
    auto* group = control<RadioGroup>(GroupName(TPrecision::Double));
    // The first four items are the built-ins, and mid(4) gives what was added, in the order of
    // adding.
    QCOMPARE(group->items().mid(4), (QStringList{"First", "Second"}));
    QCOMPARE(group->itemIndex(), 0);
    openDialog();
    auto* table = inDialog<QTableWidget>("RoutineTable");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("sequence Second.s"));

    // Taking out an item before the selected one keeps the selection.
    QTest::mouseClick(group->button(5), Qt::LeftButton, {}, QPoint(6, group->button(5)->height() / 2));
    QCOMPARE(group->itemIndex(), 5);
    // Row 0 of the table is First, which is item 4 of the group: the table does not count the
    // built-ins, so its rows lie four behind the items.
    table->selectRow(0);
    QVERIFY(inDialog<QPushButton>("RemoveButton")->isEnabled());
    QSignalSpy changed(dialog_, &TRoutinesDialog::RoutinesChanged);
    QTest::mouseClick(inDialog<QPushButton>("RemoveButton"), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(group->items().mid(4), QStringList{"Second"});
    // The selection stays with the routine and not with the number. Second was item 5, and with
    // First gone it is item 4.
    QCOMPARE(group->itemIndex(), 4);
    QVERIFY(group->button(4)->isChecked());
    QCOMPARE(form_->SelectedRoutine(TPrecision::Double).Name, std::string("Second"));

    // Taking out the selected one selects the platform routine.
    table->selectRow(0);
    QTest::mouseClick(inDialog<QPushButton>("RemoveButton"), Qt::LeftButton);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(group->count(), 4);
    QCOMPARE(group->itemIndex(), 0);
    QVERIFY(group->button(0)->isChecked());
    const TRoutine& selected = form_->SelectedRoutine(TPrecision::Double);
    QCOMPARE(selected.Name, std::string(ArcCosVariants[0].Name));
    QCOMPARE(selected.Kind, TRoutineKind::BuiltIn);
    // The registry must let go of the routine too; the group alone would not show that.
    QVERIFY(routines_.Added(TPrecision::Double).empty());
    // The column is the form's again.
    const TRadioColumn form = FormColumn();
    // The places are worked out from the form's own and not from the last layout, so a column that
    // shrank again must match them exactly.
    for (int p = 0; p < 3; ++p)
        QCOMPARE(control<RadioGroup>(GroupName(Precisions[p]))->geometry(), form.Groups[p]);
    QCOMPARE(control<QPushButton>("CloseBitBtn")->geometry(), form.Close);
    // A command runs the routine now selected.
    QTest::mouseClick(control<QPushButton>("ValidateDoublePrecisionButton"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    QVERIFY(LinesOf(form_->ReportLines()).front().startsWith(QString::fromLatin1(ArcCosVariants[0].Name) + u'\t'));
}

void RoutinesDialogTest::accuracyDialogMeasuresTheWindowsRoutines()
{
    TRoutineRegistry routines;
    routines.Add(OutsideCopy("QV_copy"));
    // One added routine in Single and one in Double, each of another kind, so the rows below test
    // both kinds and two different places in the table.
    routines.Add({"acosf32", TRoutineKind::LibraryFunction, "libm.so.6:acosf32", CCallable<float>(::acosf), nullptr});
    showForm(std::move(routines));

    // A small run on the window's routines: the fifteen rows and the two added.
    accuracy::TAccuracyOptions options;
    // Range and samples are kept small because the same measurement is made twice here, once in
    // the dialog and once directly.
    options.SingleRange = {accuracy::SinglePositiveCount - 20000, 40000};
    options.Samples = 500;
    TAccuracyDialog small(nullptr, options, routines_);
    QCOMPARE(small.ExpectedRows(), 17);
    small.show();
    // Before Start, so that a run that ends quickly is still recorded.
    QSignalSpy finished(&small, &TAccuracyDialog::Finished);
    small.Start();
    QVERIFY(finished.wait(TaskTimeoutMs));
    // The same options, measured without the dialog. The numbers depend on the options and the
    // routines alone, so the two tables must agree cell by cell.
    accuracy::TAccuracyOptions same = options;
    same.Routines = &routines_;
    const std::vector<accuracy::TAccuracyRow> expected = accuracy::RunAccuracy(same, {});
    QCOMPARE(expected.size(), std::size_t(17));
    QTableWidget* table = small.Table();
    QCOMPARE(table->rowCount(), 17);
    for (int r = 0; r < 17; ++r) {
        const std::vector<std::string> cells = accuracy::AccuracyCells(expected[r]);
        for (int c = 0; c < table->columnCount(); ++c)
            QCOMPARE(table->item(r, c)->text(), QString::fromStdString(cells[c]));
    }
    // Single's added row after the C library's, Double's likewise.
    QCOMPARE(table->item(5, 0)->text(), QStringLiteral("acosf32"));
    QCOMPARE(table->item(11, 0)->text(), QStringLiteral("QV_copy"));
    QVERIFY2(small.StatusLabel()->text().startsWith(QStringLiteral("Done in ")),
             qPrintable(small.StatusLabel()->text()));

    // The tool button's dialog is on the window's routines too, and tall
    // enough for every row.
    QTest::mouseClick(control<QToolButton>("AccuracySpeedButton"), Qt::LeftButton);
    auto* dialog = form_->findChild<TAccuracyDialog*>();
    QVERIFY(dialog != nullptr);
    // The added routines are among the rows to choose, and Start runs them.
    QVERIFY(!dialog->IsRunning());
    QCOMPARE(dialog->ExpectedRows(), 17);
    QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
    QVERIFY(dialog->IsRunning());
    QCOMPARE(dialog->ExpectedRows(), 17);
    // The viewport is the part that shows rows, so 17 rows of the default height must fit in it
    // without scrolling.
    QVERIFY2(dialog->Table()->viewport()->height() >= 17 * dialog->Table()->verticalHeader()->defaultSectionSize(),
             qPrintable(QString::number(dialog->Table()->viewport()->height())));
    // What the window adds meanwhile is for the next run.
    routines_.Add(OutsideCopy("Later"));
    QCOMPARE(dialog->ExpectedRows(), 17);
    // Closing in the middle of a run has to stop it, since the window and the registry are
    // destroyed soon after.
    dialog->close();
    QVERIFY(!dialog->IsRunning());
}

void RoutinesDialogTest::radioColumnGrowsAndKeepsClearOfClose_data()
{
    QTest::addColumn<int>("single");
    QTest::addColumn<int>("doubleCount");
    QTest::addColumn<int>("extended");
    // Says whether Close is pushed down. With the form's places and rows of 21, the third group
    // ends at 385 and needs a gap of 8 before 520, so there are 127 pixels to grow into.
    QTest::addColumn<bool>("closeMoves");
    QTest::newRow("four each") << 4 << 4 << 4 << false;
    QTest::newRow("one added") << 5 << 4 << 4 << false;
    QTest::newRow("three in Extended") << 4 << 4 << 7 << false;
    // Six added rows of 21 take 126 of the 127 pixels, the most that fits at the form's row
    // height.
    QTest::newRow("two each: the room there is") << 6 << 6 << 6 << false;
    // Seven rows of 21 would need 147 pixels. At 18 they take 126, so narrower rows, still above
    // the least height of 17, keep Close in its place.
    QTest::newRow("seven: narrower rows") << 7 << 6 << 6 << false;
    // Twelve rows at the least height need 204 pixels, more than the 127 there are, so Close has
    // to move.
    QTest::newRow("twelve: below Close") << 8 << 8 << 8 << true;
}

void RoutinesDialogTest::radioColumnGrowsAndKeepsClearOfClose()
{
    QFETCH(int, single);
    QFETCH(int, doubleCount);
    QFETCH(int, extended);
    QFETCH(bool, closeMoves);
    const TRadioColumn form = FormColumn();
    // First the height of a row on the form, then the least that an item needs; the added rows
    // must lie between the two.
    const TRadioRows rows{21, 17};
    const std::array<int, 3> counts{single, doubleCount, extended};
    const TRadioColumn column = LayOutRadioColumn(form, counts, rows);

    // Where the form has them, taller by whole rows of one height.
    int step = 0;
    int added = 0;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(column.Groups[i].left(), form.Groups[i].left());
        QCOMPARE(column.Groups[i].width(), form.Groups[i].width());
        const int grown = column.Groups[i].height() - form.Groups[i].height();
        added += counts[i] - 4;
        if (counts[i] == 4) {
            QCOMPARE(grown, 0);
            continue;
        }
        // The growth must divide evenly among the added rows, with no odd pixels left in one
        // group.
        QCOMPARE(grown % (counts[i] - 4), 0);
        if (step == 0)
            step = grown / (counts[i] - 4);
        QCOMPARE(grown / (counts[i] - 4), step);
    }
    // With nothing added the result is the form's places to the pixel, and there is no row height
    // to check.
    if (added == 0) {
        QCOMPARE(column.Groups, form.Groups);
        QCOMPARE(column.Close, form.Close);
        return;
    }
    // The form's gaps between the groups, and the first one above Close.
    const int gap = form.Groups[1].top() - form.Groups[0].bottom() - 1;
    QCOMPARE(column.Groups[0].top(), form.Groups[0].top());
    QCOMPARE(column.Groups[1].top() - column.Groups[0].bottom() - 1, gap);
    // Neither side takes off that one, so the comparison holds without it. The second gap on the
    // form is 6 and not 8, and it must stay as it is.
    QCOMPARE(column.Groups[2].top() - column.Groups[1].bottom(), form.Groups[2].top() - form.Groups[1].bottom());
    // The form's row height while the column fits above Close at it; never
    // less than an item's.
    QVERIFY(step <= rows.Step && step >= rows.Least);
    // The end of the column with full rows, plus the gap, against the top of Close: 385 + 6 * 21 +
    // 8 = 519 fits under 520, while seven rows give 540.
    const bool fitsAtFormRows = form.Groups[2].bottom() + 1 + added * rows.Step + gap <= form.Close.top();
    // Both ways: full rows whenever they fit, and narrower ones only when they do not.
    QCOMPARE(step == rows.Step, fitsAtFormRows);
    QVERIFY(column.Groups[2].bottom() + 1 + gap <= column.Close.top());
    QCOMPARE(column.Close.size(), form.Close.size());
    QCOMPARE(column.Close.left(), form.Close.left());
    QCOMPARE(column.Close != form.Close, closeMoves);
    // Close may move only after the rows have shrunk as far as they can. It then sits right below
    // the column: for twelve rows at 385 + 204 + 8 = 597.
    if (closeMoves) {
        QCOMPARE(step, rows.Least);
        QCOMPARE(column.Close.top(), column.Groups[2].bottom() + 1 + gap);
    }
}

void RoutinesDialogTest::libraryThatCannotBeReadExportsNothing_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"no such file", "no such name", "a folder", "an empty file", "a text file", "a FIFO",
                             "the header alone", "half of the library", "sections beyond the end"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void RoutinesDialogTest::libraryThatCannotBeReadExportsNothing()
{
    QFETCH(QString, kind);
    QFile plantedFile(QStringLiteral(PLANTED_LIBRARY));
    QVERIFY(plantedFile.open(QIODevice::ReadOnly));
    const QByteArray planted = plantedFile.readAll();
    // The library whole is read: the cases below are broken on purpose.
    QCOMPARE(outside::ExportedFunctions(PLANTED_LIBRARY, "ACOS").size(), std::size_t(3));

    QString path = workDir_->filePath(QStringLiteral("lib.so"));
    // Takes the path by reference, so it writes to whatever the path is at the time of the call.
    auto write = [&path](const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    if (kind == "no such file") {
        path = workDir_->filePath(QStringLiteral("nothing.so"));
    } else if (kind == "no such name") {
        // Without a slash this is a name for the loader to look up, not a path, so it fails in
        // another place than the case above.
        path = QStringLiteral("libnothing-at-all.so.7");
    } else if (kind == "a folder") {
        path = workDir_->path();
    } else if (kind == "an empty file") {
        write({});
    } else if (kind == "a text file") {
        write("acos acosf acosl\n");
    } else if (kind == "a FIFO") {
        // Opening a FIFO for reading normally waits until somebody writes to it, and here nobody
        // does. The reader has to notice that it is no regular file, or the test would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "the header alone") {
        // 64 bytes are exactly the header of a 64-bit ELF file. It is valid in itself, but the
        // tables it points to are not there.
        write(planted.left(64));
    } else if (kind == "half of the library") {
        // The header again is whole, but offsets in it that point into the second half now lead
        // past the end.
        write(planted.left(planted.size() / 2));
    } else if (kind == "sections beyond the end") {
        QByteArray bytes = planted;
        // e_shoff, at 0x28: past the file's end.
        const quint64 beyond = static_cast<quint64>(bytes.size()) - 8;
        // Copied byte by byte into the copy of the library, so the offset's place in the buffer
        // needs no alignment. Asking for the copy's data separates it from planted, which stays as
        // read.
        memcpy(bytes.data() + 0x28, &beyond, sizeof beyond);
        write(bytes);
    }
    QVERIFY(outside::ExportedFunctions(QFile::encodeName(path).toStdString(), "acos").empty());

    // The dialog says so, and the symbol can still be typed.
    openDialog();
    auto* libraryEdit = inDialog<QLineEdit>("LibraryEdit");
    libraryEdit->setText(path);
    emit libraryEdit->editingFinished();
    // An empty list is no error: the box can still be typed into, and the note beside it must say
    // something.
    QCOMPARE(inDialog<QComboBox>("SymbolBox")->count(), 0);
    QVERIFY(inDialog<QComboBox>("SymbolBox")->isEditable());
    QVERIFY(!inDialog<QLabel>("SymbolNote")->text().isEmpty());
}

void RoutinesDialogTest::symbolPrecisionFollowsTheSuffix_data()
{
    QTest::addColumn<QString>("symbol");
    // Precisions are numbered from 0, so -1 is free to mean that the name suggests none.
    QTest::addColumn<int>("precision");  // -1: none
    const int single = static_cast<int>(TPrecision::Single);
    const int doubleP = static_cast<int>(TPrecision::Double);
    const int extended = static_cast<int>(TPrecision::Extended);
    QTest::newRow("acos") << "acos" << doubleP;
    QTest::newRow("acosf") << "acosf" << single;
    QTest::newRow("acosl") << "acosl" << extended;
    QTest::newRow("acosf32") << "acosf32" << single;
    // In the C library's names an x after the number means an extended type: on x86-64 _Float32x
    // is a double and _Float64x is the x87's 80-bit format. The x therefore has to be read before
    // the number is taken as the answer.
    QTest::newRow("acosf32x") << "acosf32x" << doubleP;
    QTest::newRow("acosf64") << "acosf64" << doubleP;
    QTest::newRow("acosf64x") << "acosf64x" << extended;
    // The 128-bit format is none of the three precisions, so the answer must be none and not the
    // nearest one.
    QTest::newRow("acosf128") << "acosf128" << -1;
    // The letter after acos counts even when more follows: in acosf_u10 it is the f, and in
    // acos_u35 there is none, which means Double.
    QTest::newRow("Sleef_acosf_u10") << "Sleef_acosf_u10" << single;
    QTest::newRow("Sleef_acos_u35") << "Sleef_acos_u35" << doubleP;
    QTest::newRow("planted_acosl") << "planted_acosl" << extended;
    QTest::newRow("ACOSF") << "ACOSF" << single;
    // Names of other functions give no answer, although this one too has no suffix.
    QTest::newRow("asin") << "asin" << -1;
}

void RoutinesDialogTest::symbolPrecisionFollowsTheSuffix()
{
    QFETCH(QString, symbol);
    QFETCH(int, precision);
    const std::optional<TPrecision> found = SymbolPrecision(symbol);
    // Turned into a number because the table's column is an int; an empty answer becomes the -1 of
    // the rows.
    QCOMPARE(found ? static_cast<int>(*found) : -1, precision);
}

int main(int argc, char** argv)
{
    // Comes before anything that calculates, and before the branch for child processes, so that
    // parent and children work under the same floating-point settings.
    platform::InitFloatingPoint();
    // The check and the workers of a routine from outside run this program.
    if (const std::optional<int> status = worker::RunInternalMode(argc, argv))
        return *status;
    // A child process has returned before this line, so it sets up neither the application nor the
    // tests.
    InitializeKestrionCPUID();
    QApplication application(argc, argv);
    SetupApplication();
    // Made after the application and so destroyed before it, since its widgets need the
    // application as long as they live.
    RoutinesDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RoutinesDialogTest.moc"
