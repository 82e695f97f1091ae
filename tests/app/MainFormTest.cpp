// The main window on the offscreen platform: its controls as laid out, its
// start-up state, the radio groups and the routines they select, and the
// commands driven through their buttons.
#include "ApplicationSetup.h"
#include "FormControls.h"
#include "MainUnit.h"
#include "RadioGroup.h"

#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"
#include "platform/NumberFormat.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/WindowTexts.h"
#include "variants/RoutineRegistry.h"
#include "variants/VariantTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <qcustomplot.h>

#include <limits>

namespace {

// Whether the form's selected routine of the precision is the built-in
// variant of that radio-group row, by name and by code.
bool SelectsVariant(const TMainForm& form, TPrecision precision, int row)
{
    // The row indexes ArcCosVariants without a check, so callers must pass one of its rows. The
    // kind is compared as well as the name, so a routine of another kind under the same name
    // doesn't pass for the built-in one.
    const TRoutine& selected = form.SelectedRoutine(precision);
    const TArcCosVariant& variant = ArcCosVariants[row];
    if (selected.Name != variant.Name || selected.Kind != TRoutineKind::BuiltIn)
        return false;
    // Extended leaves the switch for the return below it, so the function ends in a return for any
    // value of the precision.
    switch (precision) {
    case TPrecision::Single:
        return selected.X87<float>() == variant.Single;
    case TPrecision::Double:
        return selected.X87<double>() == variant.Double;
    case TPrecision::Extended:
        break;
    }
    return selected.X87<long double>() == variant.Extended;
}

constexpr TPrecision Precisions[] = {TPrecision::Single, TPrecision::Double, TPrecision::Extended};

}  // namespace

// Qt Test calls the private slots as tests, with init() and cleanup() around each test function
// and each data row, so every row gets a form of its own and no selection, report line or colour
// carries over. A slot ending in _data supplies the rows of the slot named before that ending. The
// tests drive the form through its buttons and radio groups, or through the view interfaces it
// implements, and then read the controls.
class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAreLaidOutAsDesigned_data();
    void controlsAreLaidOutAsDesigned();
    void startUpState();
    void tabOrder();
    void radioGroupsSelectTheirRoutine();
    void settingTheSameIndexFiresNothing();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void maxErrorEditShowsTheRunningMaximum();
    void passEventsColourTheEditAndDrawTheCurve();
    void runEventsShowRunningThenTheRunTime();
    void clientAreaScrollsOnlyWhereTheScreenIsTooSmall();
    void shortcutsClickTheirButtons_data();
    void shortcutsClickTheirButtons();

private:
    // The result needs no null check: Control() ends the program with the name of a control it
    // can't find.
    template <class W>
    W* control(const char* name)
    {
        return Control<W>(form_.get(), name);
    }

    // Pointers to controls are valid only until cleanup() destroys the form, so they are looked up
    // anew in each test.
    std::unique_ptr<TMainForm> form_;
    // Messages the form reports while a test runs. The reporter set in init() writes here through
    // this object, which outlives the forms.
    QStringList errors_;

    // Base is the background of a line edit. This reads the palette set on the control, not
    // painted pixels.
    QColor colorOf(const char* edit) { return control<QLineEdit>(edit)->palette().color(QPalette::Base); }
    // Needs at least one line in the report: with a count of 0 it would ask for line -1.
    QString lastReportLine()
    {
        const IReportLines& lines = form_->ReportLines();
        return QString::fromStdString(lines.Line(lines.Count() - 1));
    }
};

void MainFormTest::init()
{
    // The reporter is set before the form is made, so an error reported during construction is
    // recorded too. Clearing the list first keeps an earlier test's messages out.
    errors_.clear();
    TMainForm::SetErrorReporter([this](const QString& message) { errors_ << message; });
    form_ = std::make_unique<TMainForm>();
    form_->show();
    // show() returns before the window is on the screen; geometry, focus and mouse clicks are
    // dependable only after it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

// Runs after a failed test as well, so the next init() doesn't meet an old form.
void MainFormTest::cleanup() { form_.reset(); }

void MainFormTest::controlsAreLaidOutAsDesigned_data()
{
    // The order of the columns is the order in which the row lambda streams its values, and the
    // types must match the QFETCH lines of the test.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");

    // The control's name is also the row's tag, so a failure says which control is out of place.
    auto row = [](const char* name, const char* kind, const char* container, QRect place, const char* caption) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << QString::fromLatin1(container)
                            << place << QString::fromLatin1(caption);
    };
    row("SaveSpeedButton", "QToolButton", "Panel1", QRect(16, 8, 23, 22), "");
    row("PrintSpeedButton", "QToolButton", "Panel1", QRect(48, 8, 23, 22), "");
    row("SpeedButton1", "QToolButton", "Panel1", QRect(80, 8, 23, 22), "");
    row("AboutSpeedButton", "QToolButton", "Panel1", QRect(112, 8, 23, 22), "");
    row("ValidationGroupBox", "QGroupBox", "centralwidget", QRect(16, 56, 161, 273), "Validation");
    // Places are relative to the container: (24, 48) in a group box at (16, 56) is (40, 104) in
    // the central widget. Moving a group box therefore changes its own row and not those of the
    // controls in it.
    row("MaxErrorEdit", "QLineEdit", "ValidationGroupBox", QRect(24, 48, 121, 21), "");
    row("ValidateSinglePrecisionButton", "QPushButton", "ValidationGroupBox", QRect(24, 80, 113, 33),
        "Run Single Precision");
    row("ValidateDoublePrecisionButton", "QPushButton", "ValidationGroupBox", QRect(24, 120, 113, 33),
        "Run Double Precision");
    row("ValidateExtendedPrecisionButton", "QPushButton", "ValidationGroupBox", QRect(24, 160, 113, 33),
        "Run Ext Precision");
    row("ValidateAllButton", "QPushButton", "ValidationGroupBox", QRect(24, 208, 113, 41), "Validate All");
    row("BenchmarkGroupBox", "QGroupBox", "centralwidget", QRect(192, 56, 161, 273), "Benchmark");
    row("RuntimeEdit", "QLineEdit", "BenchmarkGroupBox", QRect(16, 64, 121, 21), "");
    row("RunSingleButton", "QPushButton", "BenchmarkGroupBox", QRect(24, 120, 97, 25), "Run Single");
    row("RunDoubleButton", "QPushButton", "BenchmarkGroupBox", QRect(24, 152, 97, 25), "Run Double");
    row("RunExtendedButton", "QPushButton", "BenchmarkGroupBox", QRect(24, 184, 97, 25), "Run Extended");
    row("ResultEdit", "QLineEdit", "BenchmarkGroupBox", QRect(16, 240, 121, 21), "");
    row("ReportRichEdit", "QPlainTextEdit", "centralwidget", QRect(368, 64, 361, 265), "");
    row("FunctionSelectionSingleRadioGroup", "RadioGroup", "centralwidget", QRect(736, 56, 153, 105),
        "Function Selection Single");
    // This group stands at x = 735, one pixel left of the other two, and the comparison is exact,
    // so aligning the three on the form means changing this row.
    row("FunctionSelectionDoubleRadioGroup", "RadioGroup", "centralwidget", QRect(735, 169, 153, 105),
        "Function Selection Double");
    row("FunctionSelectionExtendedRadioGroup", "RadioGroup", "centralwidget", QRect(736, 280, 153, 105),
        "Function Selection Extended");
    row("ErrorChart", "QCustomPlot", "centralwidget", QRect(24, 360, 585, 185), "");
    row("BenchmarkAllButton", "QPushButton", "centralwidget", QRect(624, 344, 89, 41), "Benchmark All");
    // The ampersand marks the shortcut letter and is part of text(), so it belongs in the expected
    // caption; the width check below takes it out.
    row("CloseBitBtn", "QPushButton", "centralwidget", QRect(792, 520, 75, 25), "&Close");
}

void MainFormTest::controlsAreLaidOutAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QRect, place);
    QFETCH(QString, caption);

    // findChild instead of control(), so a missing control fails its own row and the other rows
    // still run.
    QWidget* widget = form_->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    // className() gives the object's own class, not a base, so a plain QGroupBox in place of a
    // RadioGroup is noticed.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), place);
    // Captions are compared for buttons and group boxes; for the edits and the chart the caption
    // column is not used.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), caption);
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        QCOMPARE(box->title(), caption);
    // Every caption fits its control at the window's font.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // The text, an icon with a gap of 4 and a margin of 6 must fit the button's width. A 75
        // pixel button has 69 left for text without an icon, and 49 with an icon 16 pixels wide.
        // remove() works on the copy that text() returns, not on the button.
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text().remove(u'&'));
        const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        QVERIFY2(textWidth + iconWidth + 6 <= place.width(),
                 qPrintable(button->text() + QString::number(textWidth) + QFontInfo(button->font()).family()));
    }
}

void MainFormTest::startUpState()
{
    // The design caption with the compiler, its settings, the target class
    // and the processor's extensions after it, made once at start-up.
    const std::string designCaption = "ArcCos Benchmark & Validation for Kestrion Version 1.7.1";
    // The variable parts come from the functions and tables used here and not from fixed text, so
    // the check holds on any compiler and processor.
    QCOMPARE(form_->windowTitle().toStdString(), designCaption + "   (" + GetCompilerIdText() + " with R- Q- O+) (" +
                                                     std::string(TargetNames.at(TargetIndex)) + " : " +
                                                     GetCpuFeatureText() + ")");
    // Made a second time here, the names must equal those the form took when it was built.
    const TLogFileNames names = MakeLogFileNames();
    QCOMPARE(form_->validationFileName(), names.ValidationFileName);
    QCOMPARE(form_->benchmarkFileName(), names.BenchmarkFileName);
    QCOMPARE(form_->resultsFileName(), names.ResultsFileName);
    QVERIFY(QString::fromStdString(names.BenchmarkFileName).startsWith(QStringLiteral("ArcCos_")));

    QCOMPARE(form_->size(), QSize(905, 562));
    QCOMPARE(control<QWidget>("Panel1")->geometry(), QRect(0, 0, 905, 41));
    // The program's icon in the title bar, not the platform's generic one.
    QVERIFY(!form_->windowIcon().isNull());
    QVERIFY(!QApplication::windowIcon().isNull());
    for (const char* name : {"MaxErrorEdit", "RuntimeEdit", "ResultEdit"}) {
        auto* edit = control<QLineEdit>(name);
        QVERIFY(edit->text().isEmpty());
        // The pale yellow of an edit that has shown nothing yet; the pass and run events replace
        // it with their own colours.
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(255, 255, 225));
    }
    QVERIFY(control<QLineEdit>("MaxErrorEdit")->isReadOnly());
    // Of the three edits this is the one that accepts typing.
    QVERIFY(!control<QLineEdit>("RuntimeEdit")->isReadOnly());
    QVERIFY(control<QLineEdit>("ResultEdit")->isReadOnly());
    QCOMPARE(control<QLineEdit>("ResultEdit")->toolTip(), QStringLiteral("Use result to make compiler happy"));
    QCOMPARE(control<QToolButton>("SpeedButton1")->toolTip(), QStringLiteral("Copy Chart To Clipboard as Bitmap"));

    auto* report = control<QPlainTextEdit>("ReportRichEdit");
    QVERIFY(report->isReadOnly());
    QVERIFY(report->toPlainText().isEmpty());
    // Checked apart from the text because an empty document still has one block: a count taken
    // from the blocks would give 1.
    QCOMPARE(form_->ReportLines().Count(), 0);
    QCOMPARE(report->toolTip(), QStringLiteral("RTL version benchmark is not stable"));
    const auto tabs = report->document()->defaultTextOption().tabs();
    QCOMPARE(tabs.size(), 2);
    // The tab stops are set in points and stored in pixels. At 96 dots per inch the factor is
    // 1.333, so 100 and 150 points become about 133.3 and 200 pixels.
    const qreal pixelsPerPoint = report->logicalDpiX() / 72.0;
    QCOMPARE(tabs[0].position, 100 * pixelsPerPoint);
    QCOMPARE(tabs[1].position, 150 * pixelsPerPoint);

    QCOMPARE(control<QLabel>("ChartLeftAxisLabel")->text(), QStringLiteral("Label"));
    QCOMPARE(control<QLabel>("ChartLeftAxisLabel")->pos(), QPoint(24, 344));
    QCOMPARE(control<QLabel>("Label1")->text(), QStringLiteral("Benchmark Results"));
    QCOMPARE(control<QLabel>("ErrorLabel")->text(), QStringLiteral("Max Abs Error"));
    QCOMPARE(control<QLabel>("ResultLabel")->text(), QStringLiteral("Result"));

    auto* chart = control<QCustomPlot>("ErrorChart");
    QCOMPARE(chart->graphCount(), 2);
    QVERIFY(!chart->legend->visible());
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(chart->graph(i)->pen().color(), QColor(255, 0, 0));
        QCOMPARE(chart->graph(i)->dataCount(), 0);
    }

    // The order matters as much as the names: an item's index is used as the row in
    // ArcCosVariants, so a reordered list would select other routines.
    const QStringList items = {"ArcCos_RTL_IA32_1", "ArcCos_QV_IA32_1", "ArcCos_HRB_IA32_1", "ArcCos_PLW_IA32_1"};
    for (const char* name : {"FunctionSelectionSingleRadioGroup", "FunctionSelectionDoubleRadioGroup",
                             "FunctionSelectionExtendedRadioGroup"}) {
        auto* group = control<RadioGroup>(name);
        QCOMPARE(group->items(), items);
        QCOMPARE(group->itemIndex(), 0);
        QVERIFY(group->button(0)->isChecked());
    }
    // The platform routine is what every command starts with.
    for (const TPrecision precision : Precisions)
        QVERIFY2(SelectsVariant(*form_, precision, 0), PrecisionWord(precision));
}

void MainFormTest::tabOrder()
{
    // Tab enters a radio group on its selected item.
    Control<RadioGroup>(form_.get(), "FunctionSelectionDoubleRadioGroup")->setItemIndex(2);
    // Item 2 stands for its whole group, so the other items must not be tab stops. The first name
    // comes again at the end to show that the chain closes, and any further visible and enabled
    // tab stop on the way would appear in the list and fail the comparison.
    const QStringList expected = {
        "BenchmarkAllButton",
        "RunSingleButton",
        "ResultEdit",
        "RunDoubleButton",
        "RunExtendedButton",
        "RuntimeEdit",
        "ValidateExtendedPrecisionButton",
        "MaxErrorEdit",
        "ValidateDoublePrecisionButton",
        "ValidateSinglePrecisionButton",
        "ValidateAllButton",
        "CloseBitBtn",
        "ReportRichEdit",
        "ErrorChart",
        "FunctionSelectionSingleRadioGroupItem0",
        "FunctionSelectionDoubleRadioGroupItem2",
        "FunctionSelectionExtendedRadioGroupItem0",
        "BenchmarkAllButton",
    };
    QStringList chain;
    QWidget* widget = control<QWidget>("BenchmarkAllButton");
    // The focus chain is a ring that also holds widgets Tab skips, so it is walked until enough
    // names are found. The guard ends the walk after 200 widgets if they are not.
    for (int guard = 0; guard < 200 && chain.size() < expected.size(); ++guard) {
        // The same conditions under which Tab would stop at a widget; hidden and disabled ones are
        // passed over.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled())
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(chain, expected);
}

void MainFormTest::radioGroupsSelectTheirRoutine()
{
    auto* single = control<RadioGroup>("FunctionSelectionSingleRadioGroup");
    auto* doubleGroup = control<RadioGroup>("FunctionSelectionDoubleRadioGroup");
    auto* extended = control<RadioGroup>("FunctionSelectionExtendedRadioGroup");
    // The group's signal is expected for changes made by code as well as by the mouse, which the
    // count below relies on.
    QSignalSpy doubleClicks(doubleGroup, &RadioGroup::clicked);

    // A user's click on an item.
    QTest::mouseClick(single->button(2), Qt::LeftButton);
    QCOMPARE(single->itemIndex(), 2);
    QVERIFY(SelectsVariant(*form_, TPrecision::Single, 2));

    // Code setting a different index.
    for (int i : {1, 3, 0}) {
        // The group starts at 0 and goes to 1, 3 and 0. Each index differs from the one before, so
        // each step must fire, and the count comes to 3.
        doubleGroup->setItemIndex(i);
        extended->setItemIndex(i);
        QVERIFY(SelectsVariant(*form_, TPrecision::Double, i));
        QVERIFY(SelectsVariant(*form_, TPrecision::Extended, i));
        QVERIFY(doubleGroup->button(i)->isChecked());
    }
    QCOMPARE(doubleClicks.count(), 3);
    // The single group's choice from the mouse click is still there: changing the other two groups
    // must not touch it.
    QVERIFY(SelectsVariant(*form_, TPrecision::Single, 2));

    // Back to the platform routine after another one.
    single->setItemIndex(0);
    QVERIFY(SelectsVariant(*form_, TPrecision::Single, 0));
    // With no item selected, the commands fall back on the platform routine.
    single->setItemIndex(-1);
    QCOMPARE(single->itemIndex(), -1);
    QVERIFY(SelectsVariant(*form_, TPrecision::Single, 0));

    // A command after a change runs the routine now selected.
    extended->setItemIndex(3);
    // The validation has finished when mouseClick() returns, so the report can be read at once
    // without waiting.
    QTest::mouseClick(control<QPushButton>("ValidateExtendedPrecisionButton"), Qt::LeftButton);
    // Checked before the report so that a reported error is shown as the cause, and not just a
    // wrong number of lines.
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    // The report was empty until this click, so all three lines come from this one command and
    // must name the routine chosen just before it.
    QCOMPARE(form_->ReportLines().Count(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(QString::fromStdString(form_->ReportLines().Line(i))
                     .startsWith(QStringLiteral("ArcCos_PLW_IA32_1\tExtended\tPassed\t")),
                 form_->ReportLines().Line(i).c_str());
}

void MainFormTest::settingTheSameIndexFiresNothing()
{
    auto* group = control<RadioGroup>("FunctionSelectionDoubleRadioGroup");
    // Set before the spy exists, so this real change is not in the count.
    group->setItemIndex(3);
    QSignalSpy clicks(group, &RadioGroup::clicked);
    group->setItemIndex(3);
    // A click on the item already checked must be as silent as setting its index again.
    QTest::mouseClick(group->button(3), Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(SelectsVariant(*form_, TPrecision::Double, 3));
    // A real change still fires, which shows that the zero above wasn't due to a spy that hears
    // nothing.
    group->setItemIndex(2);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(SelectsVariant(*form_, TPrecision::Double, 2));
}

void MainFormTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    // Return is the main key and Enter the one on the number pad. Qt gives them different codes,
    // so each of the nine buttons gets two rows.
    for (const char* name : {"ValidateSinglePrecisionButton", "ValidateDoublePrecisionButton",
                             "ValidateExtendedPrecisionButton", "ValidateAllButton", "RunSingleButton",
                             "RunDoubleButton", "RunExtendedButton", "BenchmarkAllButton", "CloseBitBtn"}) {
        QTest::addRow("%s Return", name) << QString::fromLatin1(name) << int(Qt::Key_Return);
        QTest::addRow("%s Enter", name) << QString::fromLatin1(name) << int(Qt::Key_Enter);
    }
}

void MainFormTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    auto* button = control<QPushButton>(qPrintable(name));
    // The press itself is what is tested: the window's handlers (a whole
    // benchmark, closing the window) are taken off the button first.
    QVERIFY(QObject::disconnect(button, nullptr, form_.get(), nullptr));
    // Connected after the form's handlers are taken off, the spy sees the click while nothing else
    // in the form acts on it.
    QSignalSpy clicks(button, &QPushButton::clicked);
    form_->activateWindow();
    // Without an active window setFocus() doesn't take effect at once, and focusWidget() could be
    // null.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), button);
    // Outside a dialog a QPushButton answers Space but not Return by default, so this press
    // depends on what the program adds. It must click once, not twice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(clicks.count(), 1);
    // Space, as before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(clicks.count(), 2);
}

void MainFormTest::maxErrorEditShowsTheRunningMaximum()
{
    // The edit formats a maximum only when it differs from the one shown;
    // what it shows must still be that maximum's text at every step,
    // through repeats, a NaN and a new pass starting from zero.
    auto* edit = control<QLineEdit>("MaxErrorEdit");
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // The first step is 0 on a fresh form whose edit is empty, so a remembered maximum that merely
    // starts at 0 would leave it blank. NaN is unequal to itself, so a plain comparison sees a
    // change at each NaN; the text must be right then too, and on the way back to a number.
    const long double steps[] = {
        0, 0, 1.0842021724855044e-19L, 1.0842021724855044e-19L, 2.5e-17L, nan, nan, 3e-17L, 0, 0, nan, 0};
    for (long double value : steps) {
        // Called through the interface, so the edit is tested without running a validation.
        static_cast<IValidationView&>(*form_).MaxErrorChanged(value);
        QCOMPARE(edit->text().toStdString(), platform::FormatGeneral15(value));
        // A long text is shown from its start.
        QCOMPARE(edit->cursorPosition(), 0);
    }
}

void MainFormTest::passEventsColourTheEditAndDrawTheCurve()
{
    IValidationView& view = *form_;
    QCPGraph* curve = control<QCustomPlot>("ErrorChart")->graph(0);
    // The second pass starts with the first one's two points and verdict colour still shown, so
    // its checks prove that PassStarted clears the curve and sets the edit back to blue.
    const struct {
        bool passed;
        QColor verdict;
    } passes[] = {{true, QColor(0, 128, 0)}, {false, QColor(255, 0, 0)}};
    for (const auto& pass : passes) {
        // A pass starts on blue with an empty curve under its caption.
        view.PassStarted(TPrecision::Double, "Error*1E15");
        QCOMPARE(colorOf("MaxErrorEdit"), QColor(0, 0, 255));
        QCOMPARE(control<QLabel>("ChartLeftAxisLabel")->text(), QStringLiteral("Error*1E15"));
        QCOMPARE(curve->dataCount(), 0);
        view.PointComputed(-1, 0.25);
        view.PointComputed(-0.999, -0.5);
        QCOMPARE(curve->dataCount(), 2);
        // The graph keeps its points sorted by x: -0.999 comes after -1, so index 1 is the second
        // point.
        QCOMPARE(curve->data()->at(1)->value, -0.5);
        QCOMPARE(colorOf("MaxErrorEdit"), QColor(0, 0, 255));
        // The verdict's colour, and its line appended.
        view.PassFinished(pass.passed, "ArcCos_QV_IA32_1\tDouble\tPassed\tMaxError : 2.214E-0016");
        QCOMPARE(colorOf("MaxErrorEdit"), pass.verdict);
        QCOMPARE(lastReportLine(), QStringLiteral("ArcCos_QV_IA32_1\tDouble\tPassed\tMaxError : 2.214E-0016"));
        // The finished curve stays on the chart until the next pass starts.
        QCOMPARE(curve->dataCount(), 2);
    }
}

void MainFormTest::runEventsShowRunningThenTheRunTime()
{
    IBenchmarkView& view = *form_;
    view.RunStarted();
    QCOMPARE(control<QLineEdit>("RuntimeEdit")->text(), QStringLiteral("Running"));
    QCOMPARE(colorOf("RuntimeEdit"), QColor(0, 0, 255));
    // The three texts go to three places: the result to ResultEdit, the run time to RuntimeEdit
    // and the last one to the report as a line.
    view.RunFinished("1.32111", "87", "ArcCos_RTL_IA32_1\tDouble\t87");
    QCOMPARE(control<QLineEdit>("RuntimeEdit")->text(), QStringLiteral("87"));
    // A brighter green than the (0, 128, 0) of a passed validation; the two are checked as
    // different colours.
    QCOMPARE(colorOf("RuntimeEdit"), QColor(0, 255, 0));
    QCOMPARE(control<QLineEdit>("ResultEdit")->text(), QStringLiteral("1.32111"));
    QCOMPARE(lastReportLine(), QStringLiteral("ArcCos_RTL_IA32_1\tDouble\t87"));
}

// A main of its own instead of QTEST_MAIN, as there is set-up to do: the floating-point and
// processor calls come before Qt starts, SetupApplication() once a QApplication exists. The test
// object is declared after the application and so is destroyed before it, which matters because no
// widget may outlive the QApplication. The number of failures becomes the exit code.
int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    InitializeKestrionCPUID();
    QApplication application(argc, argv);
    SetupApplication();
    MainFormTest test;
    return QTest::qExec(&test, argc, argv);
}

// On the test's screen (1600 x 1000) and a larger one the window is as
// designed, centred; on a 1600 x 1000 screen at 200 % (800 x 500, less a
// panel) it fits the screen and its client area scrolls, each control where
// the form puts it.
void MainFormTest::clientAreaScrollsOnlyWhereTheScreenIsTooSmall()
{
    // A null ClientArea() means the form shows its controls directly, without a scroll area.
    QVERIFY(form_->ClientArea() == nullptr);
    QCOMPARE(form_->size(), QSize(905, 562));
    const QRect large(0, 0, 1920, 1080);
    form_->FitScreen(large);
    QVERIFY(form_->ClientArea() == nullptr);
    QCOMPARE(form_->size(), QSize(905, 562));
    QVERIFY(large.contains(form_->geometry()));
    // 905 x 562 centred on 1920 x 1080 has its corner at (507, 259) and its centre at (959, 539),
    // which is also the screen's. The 4 pixels leave room for rounding.
    QVERIFY((form_->geometry().center() - large.center()).manhattanLength() <= 4);

    // Too small both ways, 800 against 905 and 470 against 562, so both scroll bars are needed.
    // The top at 30 shows whether the window keeps to the offset of the free area.
    const QRect small(0, 30, 800, 470);
    form_->FitScreen(small);
    QScrollArea* area = form_->ClientArea();
    QVERIFY(area != nullptr);
    // The frame is included: the window with its borders must fill the area exactly.
    QCOMPARE(form_->frameGeometry(), small);
    // The same figures as in the layout table: the controls keep their places and sizes, and just
    // the view of them gets smaller.
    QCOMPARE(control<QWidget>("ValidationGroupBox")->geometry(), QRect(16, 56, 161, 273));
    QCOMPARE(control<QWidget>("ErrorChart")->geometry(), QRect(24, 360, 585, 185));
    QCOMPARE(control<QWidget>("CloseBitBtn")->geometry(), QRect(792, 520, 75, 25));
    // (The About form has a Panel1 of its own.)
    QCOMPARE(control<QWidget>("centralwidget")->findChild<QWidget*>("Panel1")->geometry(), QRect(0, 0, 905, 41));
    // The scroll range is set when the layout is processed, so this waits with the event loop
    // running.
    QTRY_VERIFY(area->horizontalScrollBar()->maximum() > 0);
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    // The Close button scrolled into view, and still closing.
    auto* close = control<QPushButton>("CloseBitBtn");
    // The button ends at 520 + 25 = 545, below the 470 of the window, so showing it has to move
    // the vertical bar off zero.
    area->ensureWidgetVisible(close);
    QVERIFY(area->verticalScrollBar()->value() > 0);
    // The button's rectangle in the viewport's coordinates; it must lie wholly inside, so a button
    // half in view fails.
    const QRect shown(close->mapTo(area->viewport(), QPoint(0, 0)), close->size());
    QVERIFY(area->viewport()->rect().contains(shown));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
}

void MainFormTest::shortcutsClickTheirButtons_data()
{
    // Qt Test stores a plain literal streamed into a row as a QString, so the button and tip texts
    // match their columns.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QKeySequence>("key");
    // The tip the button shows: the form's own for its four, the key named
    // for the dialogs' buttons.
    QTest::addColumn<QString>("tip");
    QTest::newRow("save") << "SaveSpeedButton" << QKeySequence(QStringLiteral("Ctrl+S")) << "Save Report";
    QTest::newRow("print") << "PrintSpeedButton" << QKeySequence(QStringLiteral("Ctrl+P")) << "Print Report";
    QTest::newRow("copy chart") << "SpeedButton1" << QKeySequence(QStringLiteral("Ctrl+Shift+C"))
                                << "Copy Chart To Clipboard as Bitmap";
    QTest::newRow("about") << "AboutSpeedButton" << QKeySequence(QStringLiteral("F1")) << "About";
    QTest::newRow("close") << "CloseBitBtn" << QKeySequence(QStringLiteral("Ctrl+Q")) << "";
    QTest::newRow("routines") << "RoutinesSpeedButton" << QKeySequence(QStringLiteral("Ctrl+R")) << "Routines (Ctrl+R)";
    QTest::newRow("accuracy") << "AccuracySpeedButton" << QKeySequence(QStringLiteral("Ctrl+Shift+A"))
                              << "Accuracy (Ctrl+Shift+A)";
    QTest::newRow("statistics") << "StatisticsSpeedButton" << QKeySequence(QStringLiteral("Ctrl+T"))
                                << "Statistics (Ctrl+T)";
}

// Each key clicks its button once, wherever the focus is in the window;
// what the click does is the button's own test's.
void MainFormTest::shortcutsClickTheirButtons()
{
    QFETCH(QString, button);
    QFETCH(QKeySequence, key);
    QFETCH(QString, tip);
    // Window shortcuts are answered in the active window, so the key is not sent before this form
    // is active.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // The base class, because the rows hold both tool buttons and a push button.
    auto* target = control<QAbstractButton>(qPrintable(button));
    QCOMPARE(target->toolTip(), tip);
    // Takes off whatever is connected to clicked, so no dialog opens and the window doesn't close.
    // This has to come before the spy is made, or the spy would be disconnected with the rest.
    QObject::disconnect(target, &QAbstractButton::clicked, nullptr, nullptr);
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    // The focus goes to the report, a text control that handles keys itself, to show that the
    // shortcut works from there and not just from the button.
    control<QWidget>("ReportRichEdit")->setFocus();
    QTest::keySequence(form_.get(), key);
    QCOMPARE(clicked.count(), 1);
    // None of the other keys clicks it.
    QTest::keySequence(form_.get(), QKeySequence(QStringLiteral("Ctrl+W")));
    QCOMPARE(clicked.count(), 1);
}

#include "MainFormTest.moc"
