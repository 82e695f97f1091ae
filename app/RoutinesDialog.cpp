/*
 * Lets the user add routines from outside, as assembler text in an editor or as functions of a
 * shared library, and take them out again. A button's slot copies the widgets into a request,
 * refuses at once what can be told without running anything, and passes the rest to Start, which
 * runs the loader on another thread. TaskEnded takes the outcome back in the dialog's own thread,
 * where alone the widgets and the registry are touched. Both pages share one watcher and one
 * task_, so a slot returns at once while IsBusy. A sequence assembled without being added is kept
 * with its request, so that adding the same request needs no second run. TaskFinished closes every
 * attempt that got past IsBusy, also one refused before it started.
 */
#include "RoutinesDialog.h"

#include "DialogPlace.h"

#include "ProgramText.h"
#include "SequenceTemplates.h"

#include "outside/OutsideRoutines.h"
#include "platform/FileUpdate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

// A file larger than this is no routine's body (as --sequence has it).
constexpr qint64 LargestSequenceFile = 4 << 20;

// Used for refusals and also for the warnings that come with routines which were still added.
const QColor ErrorColor(170, 0, 0);
const QColor DoneColor(0, 110, 0);

QString Text(const std::string& text) { return FromBytes(text); }

QString ErrorText(const std::exception& e) { return FromBytes(e.what()); }

// Paths and library names go to the loaders in Qt's encoding for file names, not through ToBytes
// as routine names do.
std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// "Single", "Single and Double", "Single, Double and Extended".
QString PrecisionList(const std::vector<TRoutine>& routines)
{
    QStringList words;
    for (const TRoutine& routine : routines)
        words << FromBytes(PrecisionWord(routine.Precision()));
    // An empty list gives an empty text here; takeLast below must not be called on one.
    if (words.size() <= 1)
        return words.join(QString());
    const QString last = words.takeLast();
    return words.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// SequenceRequest leaves Source empty for text that is not an unchanged file's, and the table then
// says it came from the editor.
QString SourceText(const TRoutine& routine)
{
    QString text = FromBytes(RoutineKindWord(routine.Kind));
    if (!routine.Source.empty())
        return text + u' ' + Text(routine.Source);
    return text + QStringLiteral(" (from the editor)");
}

// The line counts from 1, as in the assembler's messages; 0 stands for a message without a line.
// It is kept under Qt::UserRole, where GoToMessageLine reads it back.
void AddMessage(QListWidget* list, const QString& text, const QColor& color, int line = 0)
{
    // Made with the list as its parent, the item is appended to it and deleted by it.
    auto* item = new QListWidgetItem(text, list);
    item->setForeground(color);
    item->setData(Qt::UserRole, line);
    if (line > 0)
        item->setToolTip(QStringLiteral("Click to go to line %1 in the editor, double-click to edit it").arg(line));
}

// The editor with each line's number in a margin on its left, as the
// messages of the assembler name them.
class TSequenceEditor : public QPlainTextEdit {
public:
    // The margin is a child widget lying on the strip that setViewportMargins keeps free of text.
    // It knows nothing of the lines and calls back into the editor to be painted.
    explicit TSequenceEditor(QWidget* parent) : QPlainTextEdit(parent), margin_(new TMargin(this))
    {
        // The number of digits sets the width: going from 99 to 100 lines widens the strip from
        // two digits to three.
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { FitMargin(); });
        // The editor reports its scrolling and repainting here. A vertical shift moves the
        // margin's pixels by the same dy; anything else repaints the strip beside the changed
        // rows, so that the numbers stay level with their lines.
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
            if (dy != 0)
                margin_->scroll(0, dy);
            else
                margin_->update(0, rect.y(), margin_->width(), rect.height());
        });
        // No signal has come yet, so the first width is set by hand; without it the text would
        // begin under the margin.
        FitMargin();
    }

protected:
    // The base class does not lay out the margin, so its place is set again here: the left edge
    // inside the frame, over the full inner height.
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        const QRect inside = contentsRect();
        margin_->setGeometry(inside.left(), inside.top(), MarginWidth(), inside.height());
    }

    // The width is measured in the current font. MakeSequencePage sets the fixed font only after
    // the editor is built, which makes the constructor's width out of date.
    void changeEvent(QEvent* event) override
    {
        QPlainTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            FitMargin();
    }

private:
    class TMargin : public QWidget {
    public:
        explicit TMargin(TSequenceEditor* editor) : QWidget(editor), editor_(editor) {}
        QSize sizeHint() const override { return {editor_->MarginWidth(), 0}; }

    protected:
        void paintEvent(QPaintEvent* event) override { editor_->PaintMargin(event->rect()); }

    private:
        TSequenceEditor* editor_;
    };

    int MarginWidth() const
    {
        const int digits = static_cast<int>(QString::number(std::max(1, blockCount())).size());
        return 8 + fontMetrics().horizontalAdvance(u'9') * std::max(2, digits);
    }

    // Changing the viewport's margins resizes the viewport, and a scroll area gets that as a
    // resizeEvent, which then gives the margin widget its new width.
    void FitMargin() { setViewportMargins(MarginWidth(), 0, 0, 0); }

    // Walks down from the first visible block, adding up the heights, and stops at the first block
    // that begins below the rectangle, so the cost depends on what is in view and not on the
    // length of the text.
    void PaintMargin(const QRect& rect)
    {
        QPainter painter(margin_);
        painter.fillRect(rect, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        QTextBlock block = firstVisibleBlock();
        // contentOffset turns the document's coordinates into the viewport's, whose top is level
        // with the margin's, so the same value serves for drawing there.
        int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
        while (block.isValid() && top <= rect.bottom()) {
            const int height = qRound(blockBoundingRect(block).height());
            // Blocks that end above the rectangle are not drawn, but their height still counts
            // below. Block numbers start at 0 and the assembler's lines at 1, hence the 1 added.
            if (block.isVisible() && top + height >= rect.top())
                painter.drawText(0, top, margin_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                                 QString::number(block.blockNumber() + 1));
            block = block.next();
            top += height;
        }
    }

    TMargin* margin_;
};

// HTML for the panel beside the editor. It only tells the rules; the loader applies them. The 112
// bytes are 128 less 16, so the scratch memory stays within the 128 bytes below rsp that the
// System V x86-64 ABI keeps signal handlers from overwriting.
const char* const ContractText =
    "<p><b>The body of one routine</b> in GNU as syntax, Intel operand order without register prefixes "
    "(<tt>.intel_syntax noprefix</tt>), <tt>#</tt> starting a comment, as for <tt>--sequence FILE</tt>. "
    "The program wraps it once per precision:</p>"
    "<ul>"
    "<li>on entry the x87 stack is empty; <tt>LOAD_X</tt> pushes the argument at the precision's full width "
    "(float, double or 80-bit, as the built-in routines load it) and may be used more than once;</li>"
    "<li>on exit ST(0) holds the result, unrounded, and nothing else is on the x87 stack; no <tt>ret</tt>;</li>"
    "<li>the 112 bytes from <tt>rsp&nbsp;-&nbsp;128</tt> up to <tt>rsp&nbsp;-&nbsp;16</tt> are scratch "
    "memory;</li>"
    "<li>rsp, rbx, rbp, r12 to r15, the x87 control word and MXCSR stay as they were.</li>"
    "</ul>"
    "<p>Each precision is assembled on its own, so labels may have any name. Before it is added, every "
    "routine is called in a process of its own on fixed arguments and refused if it breaks a rule.</p>";

}  // namespace

std::vector<TSequenceMessage> SequenceMessages(const QString& error, const QString& shownName)
{
    std::vector<TSequenceMessage> messages;
    const QString prefix = shownName + u':';
    for (const QString& line : error.split(u'\n', Qt::SkipEmptyParts)) {
        TSequenceMessage message;
        message.Text = line;
        if (!shownName.isEmpty() && line.startsWith(prefix)) {
            qsizetype end = prefix.size();
            while (end < line.size() && line[end].isDigit())
                ++end;
            // Needs at least one digit and a colon right after the digits, so a line that merely
            // ends in a number is not taken for a place in the text. A number too large for an int
            // becomes 0, which counts as no line.
            if (end > prefix.size() && end < line.size() && line[end] == u':')
                message.Line = line.mid(prefix.size(), end - prefix.size()).toInt();
        }
        messages.push_back(message);
    }
    return messages;
}

// "8 lanes, AVX2" for a vector function's symbol; empty for any other.
QString VectorText(const QString& symbol)
{
    // A name with a single lane falls through to the empty text at the end.
    try {
        const std::optional<outside::TArcCosName> name = outside::VectorName(ToBytes(symbol));
        if (name && name->Lanes > 1)
            return QStringLiteral("%1 lanes, %2").arg(name->Lanes).arg(FromBytes(name->IsaText));
    } catch (const outside::EUsageError& e) {
        // VectorName refuses some symbols by throwing; its reason then takes the place of the
        // lanes.
        return ErrorText(e);
    }
    return {};
}

// Guesses the precision from the symbol's name alone, without opening the library. No value means
// that the name does not tell, and the caller then leaves the user's choice as it is.
std::optional<TPrecision> SymbolPrecision(const QString& symbol)
{
    // A vector function's name says its precision by its lanes and width.
    try {
        // A refusal by ArcCosName is no error here: the suffix below is still tried.
        if (const auto name = outside::ArcCosName(ToBytes(symbol)))
            return name->Precision;
    } catch (const outside::EUsageError&) {
    }
    // The C names' suffixes, and the TS 18661 ones: _Float32x and
    // _Float64 are double, _Float64x the 80-bit long double here.
    static const QRegularExpression suffix(QStringLiteral("acosh?(f32x|f64x|f128|f32|f64|f|l)?"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The match may lie anywhere in the symbol, so prefixes and further endings do no harm. The
    // longer suffixes stand before those they begin with: acosf32x has to capture f32x, which is
    // double, and would be taken for single if f32 or f were tried first.
    const QRegularExpressionMatch match = suffix.match(symbol);
    if (!match.hasMatch())
        return std::nullopt;
    const QString kind = match.captured(1).toLower();
    if (kind == QLatin1String("f") || kind == QLatin1String("f32"))
        return TPrecision::Single;
    if (kind == QLatin1String("l") || kind == QLatin1String("f64x"))
        return TPrecision::Extended;
    // None of the three precisions is a 128-bit format, so nothing is suggested.
    if (kind == QLatin1String("f128"))
        return std::nullopt;
    // What is left is no suffix at all, f64 or f32x.
    return TPrecision::Double;
}

// The registry is held by reference and has to outlive the dialog. Both pages are built before
// anything that reads their widgets can run.
TRoutinesDialog::TRoutinesDialog(TRoutineRegistry& routines, QWidget* parent) : QDialog(parent), routines_(routines)
{
    setWindowTitle(QStringLiteral("Routines"));
    setModal(false);

    auto* listLabel = new QLabel(QStringLiteral("Routines added to the radio groups and the measurements:"), this);
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("RoutineTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Precision"), QStringLiteral("Source")});
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    // The minimum height below is reckoned from this row height: seven of them, for the header and
    // six rows.
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Six rows, a sequence in each precision and a few more, in view.
    table_->setMinimumHeight(7 * (fontMetrics().height() + 6) + 4);
    listLabel->setBuddy(table_);
    removeButton_ = new QPushButton(QStringLiteral("&Remove"), this);
    removeButton_->setObjectName(QStringLiteral("RemoveButton"));
    removeButton_->setToolTip(QStringLiteral("Take the selected routines out of the window"));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("AddTabs"));
    tabs_->addTab(MakeSequencePage(), QStringLiteral("Add &sequence"));
    tabs_->addTab(MakeFunctionPage(), QStringLiteral("Add &function"));

    busyBar_ = new QProgressBar(this);
    busyBar_->setObjectName(QStringLiteral("BusyBar"));
    // A range from 0 to 0 makes the bar move without showing a share done, as the tasks report no
    // progress.
    busyBar_->setRange(0, 0);
    busyBar_->setMaximumWidth(120);
    busyBar_->setTextVisible(false);
    busyBar_->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLabel"));
    auto* note = new QLabel(
        QStringLiteral("Nothing is kept when the program ends: save a sequence as a file and give it to "
                       "<tt>--sequence FILE</tt>, a function to <tt>--function LIBRARY:SYMBOL:PRECISION</tt>."),
        this);
    note->setObjectName(QStringLiteral("KeepingNote"));
    note->setWordWrap(true);
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    // Push buttons in a QDialog are auto-default, so Enter in a line edit would press one of them.
    // The loop finds only buttons that already exist, so it has to come after both pages and the
    // Close button.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(removeButton_);
    listButtons->addStretch(1);
    auto* list = new QHBoxLayout;
    list->addWidget(table_, 1);
    list->addLayout(listButtons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(busyBar_);
    bottom->addWidget(status_, 1);
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(ScrollingContent(this));
    layout->addWidget(listLabel);
    layout->addLayout(list, 1);
    layout->addWidget(tabs_, 4);
    layout->addWidget(note);
    layout->addLayout(bottom);

    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { removeButton_->setEnabled(!table_->selectedItems().isEmpty()); });
    connect(removeButton_, &QPushButton::clicked, this, &TRoutinesDialog::RemoveSelected);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // Connected before any future is set, since a quick task could otherwise end unnoticed. The
    // signal arrives in the dialog's thread, so TaskEnded may use the widgets.
    connect(&watcher_, &QFutureWatcher<TOutcome>::finished, this, &TRoutinesDialog::TaskEnded);

    FitContentToScreen(this);
    resize(1040, 740);
    // size() is read after the resize above, so the order of these calls matters.
    KeepDialogPlace(this, QStringLiteral("Routines"), size());
    ShowRoutines();
}

// Text counts as unsaved when it was changed since it was last loaded or saved, is not blank, and
// differs from the body last added as a routine. That body is the one the task was given, so what
// is typed while the task runs still counts.
bool TRoutinesDialog::HasUnsavedText() const
{
    return editor_->document()->isModified() && !editor_->toPlainText().trimmed().isEmpty() &&
           editor_->toPlainText() != addedBody_;
}

TRoutinesDialog::~TRoutinesDialog()
{
    // The task holds nothing of the dialog, but what it loads is this
    // dialog's to hand on or drop: wait for it (the check's time limit
    // bounds it).
    watcher_.waitForFinished();
}

// Sets the members that the sequence slots use without testing them for null, so it has to run in
// the constructor.
QWidget* TRoutinesDialog::MakeSequencePage()
{
    auto* page = new QWidget(this);

    auto* templateLabel = new QLabel(QStringLiteral("&Template:"), page);
    templateList_ = new QComboBox(page);
    templateList_->setObjectName(QStringLiteral("TemplateList"));
    for (const TSequenceTemplate& entry : SequenceTemplates())
        templateList_->addItem(QStringLiteral("%1: %2").arg(FromBytes(entry.Name), FromBytes(entry.Formula)));
    templateList_->setToolTip(QStringLiteral("A built-in sequence to start from"));
    templateLabel->setBuddy(templateList_);
    auto* openButton = new QPushButton(QStringLiteral("&Open..."), page);
    openButton->setObjectName(QStringLiteral("OpenSequenceButton"));
    auto* saveButton = new QPushButton(QStringLiteral("Sa&ve..."), page);
    saveButton->setObjectName(QStringLiteral("SaveSequenceButton"));

    editor_ = new TSequenceEditor(page);
    editor_->setObjectName(QStringLiteral("SequenceEditor"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    editor_->setFont(fixed);
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Eight columns, measured in the fixed font; this has to follow setFont, as the width of a
    // space changes with the font.
    editor_->setTabStopDistance(8 * editor_->fontMetrics().horizontalAdvance(u' '));
    // The first template is also the item the list shows at the start. SequenceTemplates must give
    // at least one.
    editor_->setPlainText(FromBytes(SequenceTemplates().front().Body));
    // The modified flag decides whether MayReplaceText asks, whether HasUnsavedText can be true
    // and whether SequenceRequest names the file as the source. So every load and every save
    // clears it.
    editor_->document()->setModified(false);

    // Read-only text on the dialog's face that scrolls rather than lose
    // its end when the dialog is made small.
    auto* contract = new QTextBrowser(page);
    contract->setObjectName(QStringLiteral("ContractText"));
    contract->setHtml(FromBytes(ContractText));
    contract->setFrameShape(QFrame::NoFrame);
    contract->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contract->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Keeps the text out of the Tab order and the keys with the editor.
    contract->setFocusPolicy(Qt::NoFocus);
    QPalette face = contract->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Window));
    contract->setPalette(face);
    contract->setFixedWidth(380);

    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), page);
    nameEdit_ = new QLineEdit(page);
    nameEdit_->setObjectName(QStringLiteral("RoutineNameEdit"));
    nameEdit_->setPlaceholderText(QStringLiteral("letters, digits and _"));
    nameLabel->setBuddy(nameEdit_);
    auto* forLabel = new QLabel(QStringLiteral("for"), page);
    // A box has the index of its precision's row in PrecisionTable; SequenceRequest relies on that
    // to turn ticks into precisions.
    for (std::size_t i = 0; i < PrecisionTable.size(); ++i) {
        precisionBoxes_[i] = new QCheckBox(FromBytes(PrecisionTable[i].Name), page);
        precisionBoxes_[i]->setObjectName(FromBytes(PrecisionTable[i].Name) + QStringLiteral("Box"));
        precisionBoxes_[i]->setChecked(true);
    }
    assembleButton_ = new QPushButton(QStringLiteral("Asse&mble"), page);
    assembleButton_->setObjectName(QStringLiteral("AssembleButton"));
    assembleButton_->setToolTip(QStringLiteral("Assemble and check the sequence without adding it"));
    addSequenceButton_ = new QPushButton(QStringLiteral("&Add"), page);
    addSequenceButton_->setObjectName(QStringLiteral("AddSequenceButton"));
    addSequenceButton_->setToolTip(
        QStringLiteral("Assemble and check the sequence, and add it to the ticked precisions"));

    sequenceMessages_ = new QListWidget(page);
    sequenceMessages_->setObjectName(QStringLiteral("SequenceMessages"));
    // About five lines of messages; more of them scroll instead of taking room from the editor.
    sequenceMessages_->setMaximumHeight(5 * (fontMetrics().height() + 4));
    sequenceMessages_->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(templateLabel);
    top->addWidget(templateList_, 1);
    top->addWidget(openButton);
    top->addWidget(saveButton);
    auto* middle = new QHBoxLayout;
    middle->addWidget(editor_, 1);
    middle->addWidget(contract);
    auto* name = new QHBoxLayout;
    name->addWidget(nameLabel);
    name->addWidget(nameEdit_, 1);
    name->addWidget(forLabel);
    for (QCheckBox* box : precisionBoxes_)
        name->addWidget(box);
    name->addSpacing(12);
    name->addWidget(assembleButton_);
    name->addWidget(addSequenceButton_);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(name);
    layout->addWidget(sequenceMessages_);

    // activated comes only when the user picks an item, so the setCurrentIndex calls in
    // UseTemplate do not call it again.
    connect(templateList_, &QComboBox::activated, this, &TRoutinesDialog::UseTemplate);
    connect(openButton, &QPushButton::clicked, this, &TRoutinesDialog::OpenSequenceClicked);
    connect(saveButton, &QPushButton::clicked, this, &TRoutinesDialog::SaveSequenceClicked);
    connect(assembleButton_, &QPushButton::clicked, this, &TRoutinesDialog::AssembleSequence);
    connect(addSequenceButton_, &QPushButton::clicked, this, &TRoutinesDialog::AddSequence);
    // A click only shows the line, so that a key pressed next does not
    // land in the editor unasked; a double click (or Enter on the message)
    // goes there to edit it.
    connect(sequenceMessages_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { GoToMessageLine(item, false); });
    connect(sequenceMessages_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { GoToMessageLine(item, true); });
    return page;
}

// Sets the members that the function slots use without a null test, so it too belongs to the
// constructor.
QWidget* TRoutinesDialog::MakeFunctionPage()
{
    auto* page = new QWidget(this);

    libraryEdit_ = new QLineEdit(page);
    libraryEdit_->setObjectName(QStringLiteral("LibraryEdit"));
    libraryEdit_->setPlaceholderText(QStringLiteral("a path, or a name the dynamic loader finds: libm.so.6"));
    auto* browseButton = new QPushButton(QStringLiteral("&Browse..."), page);
    browseButton->setObjectName(QStringLiteral("BrowseLibraryButton"));
    auto* library = new QHBoxLayout;
    library->addWidget(libraryEdit_, 1);
    library->addWidget(browseButton);

    symbolBox_ = new QComboBox(page);
    symbolBox_->setObjectName(QStringLiteral("SymbolBox"));
    // A symbol can be typed when the library cannot be listed. NoInsert keeps Enter from putting
    // the typed text among the exported names.
    symbolBox_->setEditable(true);
    symbolBox_->setInsertPolicy(QComboBox::NoInsert);
    symbolBox_->setMinimumContentsLength(28);
    symbolNote_ = new QLabel(page);
    symbolNote_->setObjectName(QStringLiteral("SymbolNote"));
    auto* symbol = new QHBoxLayout;
    symbol->addWidget(symbolBox_);
    symbol->addWidget(symbolNote_, 1);

    functionPrecision_ = new QComboBox(page);
    functionPrecision_->setObjectName(QStringLiteral("FunctionPrecisionBox"));
    // "Double: double f(double)": the items in the table's order, so that
    // an item's index is its precision.
    for (const TPrecisionEntry& entry : PrecisionTable)
        functionPrecision_->addItem(
            FromBytes(std::string(entry.Name) + ": " + entry.CType + " f(" + entry.CType + ")"));
    functionPrecision_->setCurrentIndex(1);

    functionNameEdit_ = new QLineEdit(page);
    functionNameEdit_->setObjectName(QStringLiteral("FunctionNameEdit"));
    functionNameEdit_->setPlaceholderText(QStringLiteral("the symbol's, unless named here (letters, digits, _)"));

    addFunctionButton_ = new QPushButton(QStringLiteral("Check and &add"), page);
    addFunctionButton_->setObjectName(QStringLiteral("AddFunctionButton"));
    addLibraryButton_ = new QPushButton(QStringLiteral("Add l&ibrary"), page);
    addLibraryButton_->setObjectName(QStringLiteral("AddLibraryButton"));
    addLibraryButton_->setToolTip(
        QStringLiteral("Every arccos the library exports that this processor runs, scalar "
                       "and vector, each checked, as with --library"));
    auto* explanation =
        new QLabel(QStringLiteral("The function is first loaded and called in a process of its own on fixed arguments "
                                  "under the control word 0x1332, and refused if it breaks a rule of a routine; it is "
                                  "named after its symbol unless a name is given, as with <tt>--function</tt>."),
                   page);
    explanation->setWordWrap(true);

    functionMessages_ = new QListWidget(page);
    functionMessages_->setObjectName(QStringLiteral("FunctionMessages"));
    functionMessages_->setWordWrap(true);

    auto* form = new QFormLayout;
    // Two of the rows hold a layout, for which the form has no widget to tie the label's shortcut
    // to, so each label names its field itself.
    const auto label = [page](const char* text, QWidget* buddy) {
        auto* made = new QLabel(FromBytes(text), page);
        made->setBuddy(buddy);
        return made;
    };
    form->addRow(label("&Library:", libraryEdit_), library);
    form->addRow(label("S&ymbol:", symbolBox_), symbol);
    form->addRow(label("&Precision:", functionPrecision_), functionPrecision_);
    form->addRow(label("Na&me:", functionNameEdit_), functionNameEdit_);
    auto* add = new QHBoxLayout;
    add->addWidget(addFunctionButton_);
    add->addWidget(addLibraryButton_);
    add->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(add);
    layout->addWidget(explanation);
    layout->addWidget(functionMessages_, 1);

    // editingFinished comes on Enter or when the field loses the focus, not at each key, so a
    // half-typed path is not searched for.
    connect(libraryEdit_, &QLineEdit::editingFinished, this, &TRoutinesDialog::ShowLibrarySymbols);
    connect(browseButton, &QPushButton::clicked, this, &TRoutinesDialog::BrowseLibraryClicked);
    // The precision follows the symbol, picked or typed: acosf called as a
    // double function would pass the check and measure nonsense. A choice
    // made after the symbol stands.
    connect(symbolBox_, &QComboBox::editTextChanged, this, [this](const QString& symbol) {
        // A name that does not tell its precision leaves the box alone.
        if (const std::optional<TPrecision> precision = SymbolPrecision(symbol))
            functionPrecision_->setCurrentIndex(static_cast<int>(*precision));
        const QString vector = VectorText(symbol.trimmed());
        if (!vector.isEmpty())
            symbolNote_->setText(QStringLiteral("a vector function: %1").arg(vector));
    });
    connect(addFunctionButton_, &QPushButton::clicked, this, &TRoutinesDialog::AddFunction);
    connect(addLibraryButton_, &QPushButton::clicked, this, &TRoutinesDialog::AddLibrary);
    return page;
}

// The registry belongs to the caller and can change while the dialog is hidden, so the table is
// read afresh before each showing.
void TRoutinesDialog::showEvent(QShowEvent* event)
{
    ShowRoutines();
    QDialog::showEvent(event);
}

// This asks the future itself, which can be done a moment before TaskEnded has handled its result.
// The buttons SetBusy turned off stay off until then.
bool TRoutinesDialog::IsBusy() const { return watcher_.isRunning(); }

// Fills the table anew from the registry and so drops any selection. Built-in routines are left
// out, and with that they cannot be chosen for removal.
void TRoutinesDialog::ShowRoutines()
{
    table_->setRowCount(0);
    for (const TRoutine& routine : routines_.Routines()) {
        if (!routine.FromOutside())
            continue;
        const int row = table_->rowCount();
        table_->insertRow(row);
        const QString cells[] = {Text(routine.Name), FromBytes(PrecisionWord(routine.Precision())),
                                 SourceText(routine)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // One name can stand in several precisions, so RemoveSelected needs the precision as
            // well as the name. It is kept here as a number, not read back from the shown word.
            item->setData(Qt::UserRole, static_cast<int>(routine.Precision()));
            item->setToolTip(cells[c]);
            table_->setItem(row, c, item);
        }
    }
    // Nothing is selected after refilling, so this turns Remove off, also on the first call,
    // before any change of selection has been signalled.
    removeButton_->setEnabled(!table_->selectedItems().isEmpty());
}

// Names and precisions are copied out of the table before the registry is touched, and the table
// is rebuilt once at the end.
void TRoutinesDialog::RemoveSelected()
{
    std::vector<std::pair<std::string, TPrecision>> chosen;
    for (int row = 0; row < table_->rowCount(); ++row) {
        QTableWidgetItem* item = table_->item(row, 0);
        // Selection goes by whole rows, so the first cell speaks for its row.
        if (item && item->isSelected())
            chosen.emplace_back(ToBytes(item->text()), static_cast<TPrecision>(item->data(Qt::UserRole).toInt()));
    }
    if (chosen.empty())
        return;
    QStringList removed;
    for (const auto& [name, precision] : chosen) {
        // A routine the registry will not remove does not stop the others. Its reason stays in the
        // status line only when nothing was removed, as the list of those taken out is written
        // over it.
        try {
            routines_.Remove(name, precision);
            removed << QStringLiteral("%1 (%2)").arg(Text(name), FromBytes(PrecisionWord(precision)));
        } catch (const std::invalid_argument& e) {
            status_->setText(ErrorText(e));
        }
    }
    ShowRoutines();
    if (!removed.isEmpty()) {
        status_->setText(QStringLiteral("Taken out: ") + removed.join(QStringLiteral(", ")));
        emit RoutinesChanged();
    }
}

// Asks only when changed, non-blank text would be lost. Unlike HasUnsavedText it also asks about
// text that was already added as a routine. The argument completes the question, as in "with the
// NAME sequence?".
bool TRoutinesDialog::MayReplaceText(const QString& with)
{
    if (!editor_->document()->isModified() || editor_->toPlainText().trimmed().isEmpty())
        return true;
    return QMessageBox::question(
               this, windowTitle(),
               QStringLiteral("Replace the text in the editor, which you have changed, with %1?").arg(with)) ==
           QMessageBox::Yes;
}

void TRoutinesDialog::UseTemplate(int index)
{
    const std::vector<TSequenceTemplate>& templates = SequenceTemplates();
    if (index < 0 || index >= static_cast<int>(templates.size()))
        return;
    if (!MayReplaceText(QStringLiteral("the %1 sequence").arg(FromBytes(templates[index].Name)))) {
        // The list already shows the new item when this slot runs, so a refusal has to put back
        // the one used last.
        templateList_->setCurrentIndex(templateIndex_);
        return;
    }
    templateIndex_ = index;
    templateList_->setCurrentIndex(index);
    editor_->setPlainText(FromBytes(templates[index].Body));
    editor_->document()->setModified(false);
    // The text is no longer a file's. Were the path kept, SequenceRequest would give this template
    // the file's name, folder and source.
    sequenceFile_.clear();
    sequenceMessages_->clear();
}

// On failure the text, the name and the remembered path stay as they were, and the reason stands
// in the message list. It does not ask before replacing changed text; OpenSequenceClicked does
// that first.
bool TRoutinesDialog::OpenSequenceFile(const QString& path)
{
    sequenceMessages_->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AddMessage(sequenceMessages_, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()), ErrorColor);
        return false;
    }
    // The limit is 4 << 20, or 4194304 bytes, and a file of just that size is still read. The test
    // comes before readAll, so that a huge file is never taken into memory.
    if (file.size() > LargestSequenceFile) {
        AddMessage(sequenceMessages_, QStringLiteral("%1 is too large for the body of a routine").arg(path),
                   ErrorColor);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading failed midway, so only the error state shows
    // whether the bytes are the whole file.
    if (file.error() != QFileDevice::NoError) {
        AddMessage(sequenceMessages_, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()), ErrorColor);
        return false;
    }
    // A sequence file is assembler source, which as reads as UTF-8 whatever
    // the locale: read and written as UTF-8, not as the program's texts.
    // CR LF and CR end lines as LF does, so that the lines are the ones the
    // assembler counts.
    QString text = QString::fromUtf8(bytes);
    // CR LF has to go first. Replacing single CRs first would turn "a\r\nb" into "a\n\nb", and
    // each such line would push the later line numbers on by one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    editor_->setPlainText(text);
    editor_->document()->setModified(false);
    sequenceFile_ = path;
    // The file's name replaces whatever the name field holds; a file name that gives no routine
    // name leaves the field alone.
    const std::string name = outside::SequenceName(FileName(path));
    if (!name.empty())
        nameEdit_->setText(Text(name));
    status_->setText(QStringLiteral("Opened %1").arg(path));
    return true;
}

// When writing fails, the text stays marked as changed and the remembered path stays the old one,
// so nothing is taken for saved.
bool TRoutinesDialog::SaveSequenceFile(const QString& path)
{
    // As the file was read: UTF-8, the assembler's source.
    QByteArray bytes = editor_->toPlainText().toUtf8();
    // Ends the last line if it is not ended yet; an empty text stays an empty file.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    try {
        platform::TFileUpdate(FileName(path)).Replace(bytes.toStdString());
    } catch (const std::exception& e) {
        sequenceMessages_->clear();
        AddMessage(sequenceMessages_, ErrorText(e), ErrorColor);
        return false;
    }
    editor_->document()->setModified(false);
    sequenceFile_ = path;
    // Only an empty field is filled, unlike on opening a file: a name the user has given stays.
    if (nameEdit_->text().trimmed().isEmpty()) {
        const std::string name = outside::SequenceName(FileName(path));
        if (!name.empty())
            nameEdit_->setText(Text(name));
    }
    status_->setText(QStringLiteral("Saved %1").arg(path));
    return true;
}

void TRoutinesDialog::OpenSequenceClicked()
{
    // Asked before the file dialog opens, so nobody picks a file only to be stopped afterwards.
    if (!MayReplaceText(QStringLiteral("a file's")))
        return;
    QFileDialog dialog(this, QStringLiteral("Open Sequence"));
    dialog.setObjectName(QStringLiteral("OpenSequenceDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Sequences (*.s *.S)"), QStringLiteral("All files (*)")});
    // Starts beside the current file if there is one, otherwise in the folder kept from earlier
    // use.
    dialog.setDirectory(sequenceFile_.isEmpty() ? KeptFolder(QStringLiteral("Sequences"), QDir::currentPath())
                                                : QFileInfo(sequenceFile_).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The folder is kept before the file is read, so it is remembered even when opening fails.
    KeepFolder(QStringLiteral("Sequences"), dialog.selectedFiles().front());
    OpenSequenceFile(dialog.selectedFiles().front());
}

void TRoutinesDialog::SaveSequenceClicked()
{
    QFileDialog dialog(this, QStringLiteral("Save Sequence"));
    dialog.setObjectName(QStringLiteral("SaveSequenceDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Sequences (*.s *.S)"), QStringLiteral("All files (*)")});
    // Typing "name" without an ending saves as "name.s".
    dialog.setDefaultSuffix(QStringLiteral("s"));
    // A text with a file is offered that same file again. Otherwise the routine's name makes the
    // file name, "Sequence.s" if the field is empty.
    if (!sequenceFile_.isEmpty()) {
        dialog.selectFile(sequenceFile_);
    } else {
        const QString name = nameEdit_->text().trimmed();
        dialog.setDirectory(KeptFolder(QStringLiteral("Sequences"), QDir::currentPath()));
        dialog.selectFile((name.isEmpty() ? QStringLiteral("Sequence") : name) + QStringLiteral(".s"));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    KeepFolder(QStringLiteral("Sequences"), dialog.selectedFiles().front());
    SaveSequenceFile(dialog.selectedFiles().front());
}

void TRoutinesDialog::BrowseLibraryClicked()
{
    QFileDialog dialog(this, QStringLiteral("Choose Library"));
    dialog.setObjectName(QStringLiteral("LibraryDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Shared libraries (*.so *.so.*)"), QStringLiteral("All files (*)")});
    // The field may hold a bare name such as libm.so.6; its file is looked up so that the dialog
    // starts in that folder. If nothing is found, it starts in a fixed system folder.
    const QString found = Text(outside::FindLibraryFile(FileName(libraryEdit_->text().trimmed())));
    dialog.setDirectory(found.isEmpty() ? QStringLiteral("/usr/lib/x86_64-linux-gnu")
                                        : QFileInfo(found).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    libraryEdit_->setText(dialog.selectedFiles().front());
    // setText does not emit editingFinished, so the list of symbols has to be refreshed by hand.
    ShowLibrarySymbols();
}

// Lists the library's exported functions with "acos" in their names. They are only an offer: a
// library that cannot be read, or has none, still allows a typed symbol.
void TRoutinesDialog::ShowLibrarySymbols()
{
    const QString library = libraryEdit_->text().trimmed();
    // Taken before clear(), which empties the edit field along with the list.
    const QString typed = symbolBox_->currentText();
    symbolBox_->clear();
    if (library.isEmpty()) {
        symbolNote_->clear();
        return;
    }
    const std::string file = outside::FindLibraryFile(FileName(library));
    const std::vector<std::string> symbols =
        file.empty() ? std::vector<std::string>() : outside::ExportedFunctions(file, "acos");
    for (const std::string& symbol : symbols) {
        symbolBox_->addItem(Text(symbol));
        const QString vector = VectorText(Text(symbol));
        if (!vector.isEmpty())
            symbolBox_->setItemData(symbolBox_->count() - 1, vector, Qt::ToolTipRole);
    }
    // The first item added to an empty combo box becomes the current one; this puts the user's own
    // text back in its place, even if that was empty.
    symbolBox_->setEditText(typed);
    if (file.empty())
        symbolNote_->setText(QStringLiteral("%1 cannot be read here; type the symbol").arg(library));
    else if (symbols.empty())
        symbolNote_->setText(QStringLiteral("no function of %1 has acos in its name; type the symbol").arg(library));
    else
        symbolNote_->setText(
            QStringLiteral("%1 functions of the library have acos in their names").arg(symbols.size()));
}

// Copies all the loader needs out of the widgets, so that the task never has to read them from its
// thread and edits made meanwhile do not reach it.
outside::TSequenceText TRoutinesDialog::SequenceRequest() const
{
    outside::TSequenceText request;
    request.Name = ToBytes(nameEdit_->text().trimmed());
    // The body is assembler source, as a sequence file holds it: UTF-8.
    request.Body = editor_->toPlainText().toUtf8().toStdString();
    // ShownName is what the assembler's messages call the text, and SequenceMessages looks for it
    // to find line numbers. Text without a file goes by the routine's name.
    if (sequenceFile_.isEmpty()) {
        request.ShownName = request.Name;
    } else {
        // Only the file's last name part is shown in messages. The folder goes along even when the
        // text was changed since it was read, unlike the source below.
        const QFileInfo file(sequenceFile_);
        request.ShownName = FileName(file.fileName());
        request.IncludeFolder = FileName(file.absolutePath());
        // The routines are the file's only while the text is the file's.
        if (!editor_->document()->isModified())
            request.Source = FileName(sequenceFile_);
    }
    // Drops whatever precisions a new request starts with, so that only the ticked ones count.
    request.Precisions.clear();
    for (std::size_t i = 0; i < PrecisionTable.size(); ++i)
        if (precisionBoxes_[i]->isChecked())
            request.Precisions.push_back(PrecisionTable[i].Precision);
    return request;
}

// Gives the first problem found, or an empty text if the request may be run. The clash is looked
// for last, when the name is known to be well formed and there is at least one precision.
QString TRoutinesDialog::SequenceNameProblem(const std::string& name, const std::vector<TPrecision>& precisions) const
{
    if (name.empty())
        return QStringLiteral("Give the routine a name: letters, digits and _.");
    if (!outside::IsRoutineName(name))
        return QStringLiteral("'%1' cannot name a routine: a name is letters, digits and _ only.").arg(Text(name));
    if (precisions.empty())
        return QStringLiteral("Tick the precisions the routine is for.");
    return ClashProblem(name, precisions);
}

// Finds out before the slow load whether the registry would take the name. All the precisions go
// into one and the same copy, and the first one refused gives the message.
QString TRoutinesDialog::ClashProblem(const std::string& name, const std::vector<TPrecision>& precisions) const
{
    // The registry's own rule and words, tried on a copy.
    TRoutineRegistry trial = routines_;
    for (const TPrecision precision : precisions) {
        TRoutine routine;
        routine.Name = name;
        routine.Kind = TRoutineKind::Sequence;
        // The empty callable only gives the trial routine its precision through its type; it is
        // never called.
        switch (precision) {
        case TPrecision::Single:
            routine.Callable = TX87Callable<float>{};
            break;
        case TPrecision::Double:
            routine.Callable = TX87Callable<double>{};
            break;
        case TPrecision::Extended:
            routine.Callable = TX87Callable<long double>{};
            break;
        }
        try {
            trial.Add(routine);
        } catch (const std::invalid_argument& e) {
            QString text = ErrorText(e);
            // Relies on the registry's message not being empty.
            text[0] = text[0].toUpper();
            return text + QStringLiteral(": give the routine another name.");
        }
    }
    return {};
}

void TRoutinesDialog::AssembleSequence() { StartSequenceTask(TTask::Assemble); }

void TRoutinesDialog::AddSequence() { StartSequenceTask(TTask::AddSequence); }

// Serves both buttons, which differ only in what TaskEnded does with the routines. A refused
// request emits TaskFinished too, so that whoever waits for the signal is not left waiting.
void TRoutinesDialog::StartSequenceTask(TTask task)
{
    if (IsBusy())
        return;
    const outside::TSequenceText request = SequenceRequest();
    const QString problem = SequenceNameProblem(request.Name, request.Precisions);
    sequenceMessages_->clear();
    if (!problem.isEmpty()) {
        AddMessage(sequenceMessages_, problem, ErrorColor);
        emit TaskFinished();
        return;
    }
    // Every field set by SequenceRequest has to agree. Saving the same text to a file changes
    // Source, for one, so it is then assembled again and the routine carries the right origin.
    const auto same = [](const outside::TSequenceText& a, const outside::TSequenceText& b) {
        return a.Name == b.Name && a.Body == b.Body && a.ShownName == b.ShownName && a.Source == b.Source &&
               a.IncludeFolder == b.IncludeFolder && a.Precisions == b.Precisions;
    };
    // Assembled and checked as it stands: nothing to run again.
    if (task == TTask::AddSequence && assembledRequest_ && same(*assembledRequest_, request)) {
        // Once added, the kept result is dropped. If the registry refuses it, it stays, so Add
        // works without another run once the clashing routine has been removed.
        if (AddRoutines(assembled_, sequenceMessages_)) {
            addedBody_ = QString::fromStdString(request.Body);
            assembledRequest_.reset();
            assembled_.clear();
        }
        emit TaskFinished();
        return;
    }
    // The editor can change while the task runs; TaskEnded reports on this copy and not on what
    // the page holds by then.
    taskRequest_ = request;
    Start(
        task,
        [request] {
            TOutcome outcome;
            // Failures travel as text in the outcome. An exception that left the task would come
            // up again at watcher_.result() in TaskEnded.
            try {
                outcome.Routines = outside::LoadSequenceText(request);
            } catch (const std::exception& e) {
                outcome.Error = ErrorText(e);
            }
            return outcome;
        },
        QStringLiteral("Assembling and checking %1...").arg(Text(request.Name)));
}

void TRoutinesDialog::AddFunction()
{
    if (IsBusy())
        return;
    outside::TFunctionName name;
    name.Library = FileName(libraryEdit_->text().trimmed());
    name.Symbol = ToBytes(symbolBox_->currentText().trimmed());
    // The index is -1 when no item is current, which is no precision; it then counts as the first.
    name.Precision = static_cast<TPrecision>(std::max(0, functionPrecision_->currentIndex()));
    name.Name = ToBytes(functionNameEdit_->text().trimmed());
    functionMessages_->clear();
    // The clash is tried with the name the routine would get: symbol acosf with an empty name
    // field is looked up as "acosf".
    QString problem;
    if (name.Library.empty())
        problem = QStringLiteral("Choose a library: a path, or a name the dynamic loader finds.");
    else if (name.Symbol.empty())
        problem = QStringLiteral("Choose the symbol of the function, or type it.");
    else
        problem = ClashProblem(name.Name.empty() ? name.Symbol : name.Name, {name.Precision});
    if (!problem.isEmpty()) {
        AddMessage(functionMessages_, problem, ErrorColor);
        emit TaskFinished();
        return;
    }
    Start(
        TTask::AddFunction,
        [name] {
            TOutcome outcome;
            try {
                outcome.Routines.push_back(outside::LoadLibraryFunction(name));
            } catch (const std::exception& e) {
                outcome.Error = ErrorText(e);
            }
            return outcome;
        },
        QStringLiteral("Checking %1...").arg(Text(name.Name.empty() ? name.Symbol : name.Name)));
}

// Loads what the library offers in one task, so there is no single name to try for a clash
// beforehand.
void TRoutinesDialog::AddLibrary()
{
    if (IsBusy())
        return;
    const std::string library = FileName(libraryEdit_->text().trimmed());
    functionMessages_->clear();
    if (library.empty()) {
        AddMessage(functionMessages_, QStringLiteral("Choose a library: a path, or a name the dynamic loader finds."),
                   ErrorColor);
        emit TaskFinished();
        return;
    }
    // The names are copied for the loader, because the registry belongs to the dialog's thread and
    // can change while the task runs.
    std::vector<std::string> taken;
    for (const TRoutine& routine : routines_.Routines())
        taken.push_back(routine.Name);
    // Runs as the same kind of task as a single function, since TaskEnded treats both results
    // alike.
    Start(
        TTask::AddFunction,
        [library, taken] {
            TOutcome outcome;
            try {
                // A warning comes along with routines that were still made, so it is kept apart
                // from Error, which means there are none.
                std::string warning;
                outcome.Routines = outside::LoadLibraryArcCos(library, taken, outside::DefaultCallTimeLimit, &warning);
                outcome.Warning = FromBytes(warning);
            } catch (const std::exception& e) {
                outcome.Error = ErrorText(e);
            }
            return outcome;
        },
        QStringLiteral("Checking the arccos functions of %1...").arg(Text(library)));
}

// Callers must have tested IsBusy, as a new future would take the place of a running one and its
// result would be lost. The work runs on another thread, so it has to hold copies of all it uses
// and must not touch the dialog.
void TRoutinesDialog::Start(TTask task, std::function<TOutcome()> work, const QString& what)
{
    task_ = task;
    SetBusy(true, what);
    watcher_.setFuture(QtConcurrent::run(std::move(work)));
}

// The Remove button is not among these, so the registry can change during a task; AddRoutines
// allows for that.
void TRoutinesDialog::SetBusy(bool busy, const QString& what)
{
    for (QPushButton* button : {assembleButton_, addSequenceButton_, addFunctionButton_, addLibraryButton_})
        button->setEnabled(!busy);
    busyBar_->setVisible(busy);
    if (busy) {
        setCursor(Qt::BusyCursor);
        status_->setText(what);
    } else {
        unsetCursor();
        status_->clear();
    }
}

// Picks the result up by task_, which still names the finished task because only Start sets it.
void TRoutinesDialog::TaskEnded()
{
    const TOutcome outcome = watcher_.result();
    // Comes first because it clears the status line and gives the buttons back before anything is
    // reported.
    SetBusy(false);
    switch (task_) {
    case TTask::Assemble:
    case TTask::AddSequence:
        if (!outcome.Error.isEmpty()) {
            ShowSequenceMessages(outcome.Error);
            // After a failure nothing stays ready to be added without a new run.
            assembledRequest_.reset();
            assembled_.clear();
            break;
        }
        if (task_ == TTask::AddSequence) {
            // The body remembered is the one that was assembled, not what the editor holds now.
            if (AddRoutines(outcome.Routines, sequenceMessages_))
                addedBody_ = QString::fromStdString(taskRequest_.Body);
            break;
        }
        // The request and its routines are kept as a pair; StartSequenceTask hands the routines
        // out only for an equal request.
        assembledRequest_ = taskRequest_;
        assembled_ = outcome.Routines;
        AddMessage(sequenceMessages_,
                   QStringLiteral("%1 assembled and checked in %2: it keeps the rules of a routine.")
                       .arg(Text(taskRequest_.Name), PrecisionList(outcome.Routines)),
                   DoneColor);
        break;
    case TTask::AddFunction:
        if (!outcome.Error.isEmpty())
            AddMessage(functionMessages_, outcome.Error, ErrorColor);
        else
            AddRoutines(outcome.Routines, functionMessages_);
        // Shown in addition to the line on what was added or refused.
        if (!outcome.Warning.isEmpty())
            AddMessage(functionMessages_, outcome.Warning, ErrorColor);
        break;
    }
    emit TaskFinished();
}

// Adds all of the routines or none. It returns false with the reason in the given list, and the
// registry is then unchanged.
bool TRoutinesDialog::AddRoutines(const std::vector<TRoutine>& routines, QListWidget* messages)
{
    // The registry may have changed while the task ran: try on a copy first.
    TRoutineRegistry trial = routines_;
    try {
        for (const TRoutine& routine : routines)
            trial.Add(routine);
    } catch (const std::invalid_argument& e) {
        AddMessage(messages, ErrorText(e), ErrorColor);
        return false;
    }
    // The copy took this same list just before, in the same thread, so no name can clash halfway
    // through.
    for (const TRoutine& routine : routines)
        routines_.Add(routine);
    ShowRoutines();
    // all_of is true for an empty list without calling the lambda, so front() is not reached
    // there; the tests below still need their own check for emptiness. One name in several
    // precisions is reported as "NAME added in Single and Double.", several names by their count
    // with the first and the last.
    const bool oneName = std::all_of(routines.begin(), routines.end(),
                                     [&](const TRoutine& r) { return r.Name == routines.front().Name; });
    if (!routines.empty() && oneName)
        AddMessage(messages,
                   QStringLiteral("%1 added in %2.").arg(Text(routines.front().Name), PrecisionList(routines)),
                   DoneColor);
    else if (!routines.empty())
        AddMessage(messages,
                   QStringLiteral("%1 routines added, %2 to %3.")
                       .arg(routines.size())
                       .arg(Text(routines.front().Name), Text(routines.back().Name)),
                   DoneColor);
    emit RoutinesChanged();
    return true;
}

// Uses the shown name of the request that was run, since the name field may have been changed
// meanwhile and the line numbers would then not be found.
void TRoutinesDialog::ShowSequenceMessages(const QString& error)
{
    sequenceMessages_->clear();
    for (const TSequenceMessage& message : SequenceMessages(error, Text(taskRequest_.ShownName)))
        AddMessage(sequenceMessages_, message.Text, ErrorColor, message.Line);
}

// The line is the one in the text that was assembled. If the text has since become shorter, the
// line may be gone, and the click then does nothing.
void TRoutinesDialog::GoToMessageLine(QListWidgetItem* item, bool edit)
{
    const int line = item ? item->data(Qt::UserRole).toInt() : 0;
    const QTextBlock block = editor_->document()->findBlockByNumber(line - 1);
    if (line <= 0 || !block.isValid())
        return;
    // The start of the line and nothing selected: a selection would be
    // replaced whole by the next key typed.
    editor_->setTextCursor(QTextCursor(block));
    editor_->ensureCursorVisible();
    if (edit)
        editor_->setFocus(Qt::OtherFocusReason);
}
