/*
 * Measures the ticked routines on a worker thread and shows the result as a sortable table, as
 * text and as a picture, each of which can be copied or saved. Start reads the options on the
 * dialog's thread and moves the rows into the worker, which reports its steps through shared
 * members that a timer polls. The worker touches no widget: it posts its outcome as a queued call
 * to RunEnded, where a finished run replaces the report. Cancelling only raises a flag that the
 * worker reads at its next progress callback. RunEnded, done and the destructor each join the
 * thread.
 */
#include "StatisticsDialog.h"
#include "worker/OutsideMeasurements.h"

#include "BackgroundMeasurements.h"
#include "BenchmarkPlot.h"
#include "DialogPlace.h"
#include "PlotFile.h"
#include "PlotTheme.h"
#include "ProgramText.h"
#include "SpeedButtonIcons.h"

#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "platform/OptionValues.h"
#include "platform/ProgramFile.h"
#include "platform/ResultFile.h"
#include "platform/TimeLeft.h"
#include "statistics/BenchmarkJson.h"
#include "statistics/BenchmarkMeasurement.h"
#include "sysinfo/SystemInfoUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <sstream>

namespace {

// Thrown from the progress callback, the one place the measurement asks
// back between two repetitions, to end a cancelled run there.
struct TCancelled {};

// Two boxes with their whiskers and medians, as the picture draws a row.
QIcon StatisticsIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor blue(31, 119, 180), red(214, 39, 40);
    p.setPen(QPen(IconInk(QColor(50, 50, 50)), 1));
    p.drawLine(QLineF(4.5, 0.5, 4.5, 15.5));
    p.drawLine(QLineF(11.5, 3.5, 11.5, 14.5));
    p.setPen(QPen(blue.darker(160), 1));
    p.setBrush(blue);
    p.drawRect(QRectF(1.5, 3.5, 6, 8));
    p.setPen(QPen(red.darker(160), 1));
    p.setBrush(red);
    p.drawRect(QRectF(8.5, 6.5, 6, 6));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QLineF(2.5, 7.5, 6.5, 7.5));
    p.drawLine(QLineF(9.5, 10.5, 13.5, 10.5));
    p.end();
    return QIcon(pixmap);
}

// The modes as --mode names them, in the box's order.
const char* const ModeBoxWords[] = {"both", "throughput", "latency"};

// A cell that sorts by its number where it has one ("12.345", "3=" as 3),
// after every number where it has none ("failed", "-"), by its text among
// texts.
class TTableCell : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // Qt sorts the column through this. As text, "12.345" would come before "9"; as numbers 9
    // comes first. A descending sort turns the whole order round, so cells without a number then
    // lead.
    bool operator<(const QTableWidgetItem& other) const override
    {
        bool mine = false, theirs = false;
        const double a = Number(text(), mine), b = Number(other.text(), theirs);
        if (mine && theirs)
            return a < b;
        // Just one of the two is a number, and that one is the smaller.
        if (mine != theirs)
            return mine;
        return text() < other.text();
    }

private:
    // Takes the marks off from the end inwards: "3= *" loses " *", then "=", and reads as 3. The
    // other way round the "=" would not be last and would stay. `ok` is false for whatever is not
    // a number after that.
    static double Number(QString text, bool& ok)
    {
        // A rank: "3", "3=" tied, "3 *" or "3= *" where a repetition lost
        // the processor.
        if (text.endsWith(QLatin1String(" *")))
            text.chop(2);
        if (text.endsWith(QLatin1Char('=')))
            text.chop(1);
        return text.toDouble(&ok);
    }
};

// One decimal is kept: 12345 ms gives "12.3".
QString Seconds(qint64 milliseconds) { return QString::number(static_cast<double>(milliseconds) / 1000.0, 'f', 1); }

}  // namespace

// What the worker hands to RunEnded, which looks at Report first, then at Cancelled, and takes
// anything else as a failure told by Error. It travels in a shared_ptr, so the worker and the
// queued call can both hold it.
struct TStatisticsDialog::TOutcome {
    std::unique_ptr<TBenchmarkReport> Report;
    TBenchmarkContext Context;
    bool Cancelled = false;
    QString Error;
};

TStatisticsDialog::TStatisticsDialog(QWidget* parent, const TRoutineRegistry& routines)
    : QDialog(parent), routines_(routines)
{
    setWindowTitle(QStringLiteral("Statistics"));
    setModal(false);

    // What is measured: the options of --benchmark.
    modeBox_ = new QComboBox(this);
    // Filled in the order of ModeBoxWords, because Choice uses the box's index to look the word up
    // again.
    for (const char* word : ModeBoxWords)
        modeBox_->addItem(FromBytes(word));
    modeBox_->setToolTip(
        QStringLiteral("throughput: the benchmark run's seven independent calls; latency: each "
                       "call waits for the one before"));
    repetitionsBox_ = new QSpinBox(this);
    repetitionsBox_->setRange(1, MaxRepetitions);
    repetitionsBox_->setValue(DefaultRepetitions);
    repetitionsBox_->setToolTip(QStringLiteral("Repetitions of each row and mode, taken round robin"));
    minTimeBox_ = new QDoubleSpinBox(this);
    minTimeBox_->setDecimals(3);
    // The lower end is the smallest step that three decimals can show, so the minimum time cannot
    // be set to zero.
    minTimeBox_->setRange(0.001, MaxMinSeconds);
    minTimeBox_->setSingleStep(0.1);
    minTimeBox_->setValue(DefaultMinSeconds);
    minTimeBox_->setSuffix(QStringLiteral(" s"));
    minTimeBox_->setToolTip(QStringLiteral("Seconds per repetition; the passes are calibrated per row"));
    rowsTree_ = new QTreeWidget(this);
    rowsTree_->setHeaderLabels({QStringLiteral("Row"), QStringLiteral("Source")});
    rowsTree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    rowsTree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    rowsTree_->header()->setStretchLastSection(false);
    rowsTree_->setMinimumWidth(330);
    rowsTree_->setRootIsDecorated(true);
    allButton_ = new QPushButton(QStringLiteral("&All"), this);
    noneButton_ = new QPushButton(QStringLiteral("&None"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Mode"), modeBox_);
    form->addRow(QStringLiteral("&Repetitions"), repetitionsBox_);
    form->addRow(QStringLiteral("Minimum &time"), minTimeBox_);
    auto* tickButtons = new QHBoxLayout;
    tickButtons->addWidget(allButton_);
    tickButtons->addWidget(noneButton_);
    tickButtons->addStretch(1);
    auto* optionsLayout = new QVBoxLayout;
    optionsLayout->addLayout(form);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Rows"), this));
    optionsLayout->addWidget(rowsTree_, 1);
    optionsLayout->addLayout(tickButtons);
    auto* options = new QGroupBox(QStringLiteral("Benchmark"), this);
    options->setLayout(optionsLayout);

    // What it found: the table (its rows as a table to sort, above the
    // whole text of --benchmark with the notes and any failure) and the
    // picture.
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("StatisticsTable"));
    // The headings of an empty report, so that the table has its columns before the first run.
    SetTableHeadings(BenchmarkTableCells(TBenchmarkReport{}).Headings);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setSortingEnabled(true);
    tableView_ = new QPlainTextEdit(this);
    tableView_->setReadOnly(true);
    tableView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    tableView_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* tablePage = new QSplitter(Qt::Vertical, this);
    tablePage->addWidget(table_);
    tablePage->addWidget(tableView_);
    tablePage->setStretchFactor(0, 2);
    tablePage->setStretchFactor(1, 1);
    plot_ = new QCustomPlot(this);
    plot_->setBackground(Qt::white);
    // Removes the axes a new QCustomPlot starts with, so the tab stays blank until there is a
    // report to draw.
    plot_->plotLayout()->clear();
    ThemePlot(*plot_, palette());
    tabs_ = new QTabWidget(this);
    tabs_->addTab(tablePage, QStringLiteral("Table"));
    tabs_->addTab(plot_, QStringLiteral("Picture"));

    progress_ = new QProgressBar(this);
    // Thousandths of the estimated whole, not steps: ShowProgress works out the share of the time
    // that has passed.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    startButton_ = new QPushButton(QStringLiteral("&Start"), this);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    copyButton_ = new QPushButton(QStringLiteral("&Copy"), this);
    copyButton_->setToolTip(QStringLiteral("The table as text, or the picture, as the tab shows"));
    savePictureButton_ = new QPushButton(QStringLiteral("Save &picture..."), this);
    saveJsonButton_ = new QPushButton(QStringLiteral("Save &JSON..."), this);
    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    closeButton_->setObjectName(QStringLiteral("CloseButton"));
    // Push buttons in a QDialog are auto-default, so Enter in one of the option boxes could press
    // one. Turned off, Enter there neither starts a run nor closes the dialog.
    for (QPushButton* button : {allButton_, noneButton_, startButton_, cancelButton_, copyButton_, savePictureButton_,
                                saveJsonButton_, closeButton_})
        button->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(options);
    top->addWidget(tabs_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch(1);
    buttons->addWidget(copyButton_);
    buttons->addWidget(savePictureButton_);
    buttons->addWidget(saveJsonButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(ScrollingContent(this));
    layout->addLayout(top, 1);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    FitContentToScreen(this);
    // Comes before KeepDialogPlace because the size() passed there is read at that moment.
    resize(1180, 680);
    KeepDialogPlace(this, QStringLiteral("Statistics"), size());

    // Setting the groups is enough: they are auto-tristate (see ShowRows), so a group passes its
    // state on to its rows.
    connect(allButton_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < rowsTree_->topLevelItemCount(); ++i)
            rowsTree_->topLevelItem(i)->setCheckState(0, Qt::Checked);
    });
    connect(noneButton_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < rowsTree_->topLevelItemCount(); ++i)
            rowsTree_->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    });
    connect(startButton_, &QPushButton::clicked, this, &TStatisticsDialog::Start);
    connect(cancelButton_, &QPushButton::clicked, this, &TStatisticsDialog::Cancel);
    connect(copyButton_, &QPushButton::clicked, this, &TStatisticsDialog::CopyShown);
    connect(savePictureButton_, &QPushButton::clicked, this, &TStatisticsDialog::SavePictureClicked);
    connect(saveJsonButton_, &QPushButton::clicked, this, &TStatisticsDialog::SaveJsonClicked);
    // reject ends in done, as Escape and the window's close button do, so each way of closing asks
    // about a running benchmark and stops it.
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Another measurement that starts or ends elsewhere in the program changes whether Start is
    // allowed here.
    connect(&BackgroundMeasurements(), &TBackgroundMeasurements::Changed, this, &TStatisticsDialog::ShowState);
    timer_ = new QTimer(this);
    timer_->setInterval(200);
    // The dialog polls the worker's step five times a second, rather than getting a signal for
    // each repetition, which may be as short as a millisecond.
    connect(timer_, &QTimer::timeout, this, &TStatisticsDialog::ShowProgress);

    ShowRows();
    ShowState();
}

// The flag goes up before the wait; otherwise Join would last until the whole run is over. Without
// Join the thread would go on using members that are being destroyed, and destroying a joinable
// std::thread ends the program.
TStatisticsDialog::~TStatisticsDialog()
{
    cancel_ = true;
    Join();
}

// Rebuilds the tree from the registry and carries the ticks over. They are kept by name and
// precision together, since one name may stand under several precisions. A routine that has gone
// loses its tick state, and starts ticked if it comes back later.
void TStatisticsDialog::ShowRows()
{
    std::map<std::pair<std::string, TPrecision>, bool> ticked;
    for (int i = 0; i < rowsTree_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = rowsTree_->topLevelItem(i);
        const auto precision = static_cast<TPrecision>(group->data(0, Qt::UserRole).toInt());
        for (int j = 0; j < group->childCount(); ++j)
            ticked[{ToBytes(group->child(j)->text(0)), precision}] = group->child(j)->checkState(0) == Qt::Checked;
    }
    // Deletes the items, so the ticks have to be read before this.
    rowsTree_->clear();
    for (const TPrecisionEntry& entry : PrecisionTable) {
        const TPrecision precision = entry.Precision;
        const std::vector<TRoutine> routines = routines_.OfPrecision(precision);
        if (routines.empty())
            continue;
        auto* group = new QTreeWidgetItem(rowsTree_, {FromBytes(PrecisionWord(precision))});
        // The group keeps its precision as a number here; Choice and ChooseRows read it back
        // instead of parsing the shown word.
        group->setData(0, Qt::UserRole, static_cast<int>(precision));
        // Auto-tristate ties a group to its rows both ways: its box shows whether all, some or
        // none are ticked, and a click on it sets them all.
        group->setFlags(group->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        for (const TRoutine& routine : routines) {
            std::string source = RoutineKindWord(routine.Kind);
            if (!routine.Source.empty())
                source += " " + routine.Source;
            auto* item = new QTreeWidgetItem(group, {FromBytes(routine.Name), FromBytes(source)});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            const auto was = ticked.find({routine.Name, precision});
            // A row that was not in the tree before starts ticked, so on the first fill every row
            // is.
            item->setCheckState(0, was == ticked.end() || was->second ? Qt::Checked : Qt::Unchecked);
        }
    }
    // The groups are new items and start collapsed, so they are opened again after each rebuild.
    rowsTree_->expandAll();
}

TStatisticsChoice TStatisticsDialog::Choice() const
{
    TStatisticsChoice choice;
    // The index is -1 when nothing is selected, and then the first word, "both", is taken. The
    // result is dereferenced unchecked, so each word in ModeBoxWords has to be one that
    // ParseModeChoice accepts.
    choice.Modes = *ParseModeChoice(ModeBoxWords[std::max(0, modeBox_->currentIndex())]);
    choice.Repetitions = repetitionsBox_->value();
    choice.MinSeconds = minTimeBox_->value();
    // Collects the ticked rows in the tree's order, which is also the order in which Start builds
    // the rows to measure. The groups themselves are not rows and are left out.
    for (int i = 0; i < rowsTree_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = rowsTree_->topLevelItem(i);
        const auto precision = static_cast<TPrecision>(group->data(0, Qt::UserRole).toInt());
        for (int j = 0; j < group->childCount(); ++j)
            if (group->child(j)->checkState(0) == Qt::Checked)
                choice.Rows.push_back({ToBytes(group->child(j)->text(0)), precision});
    }
    return choice;
}

// Ticks exactly the given rows and clears the others. A given row that the tree does not hold is
// passed over without a word, and the groups' boxes follow from their rows.
void TStatisticsDialog::ChooseRows(const std::vector<TStatisticsRow>& rows)
{
    for (int i = 0; i < rowsTree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = rowsTree_->topLevelItem(i);
        const auto precision = static_cast<TPrecision>(group->data(0, Qt::UserRole).toInt());
        for (int j = 0; j < group->childCount(); ++j) {
            const TStatisticsRow row{ToBytes(group->child(j)->text(0)), precision};
            const bool chosen = std::find(rows.begin(), rows.end(), row) != rows.end();
            group->child(j)->setCheckState(0, chosen ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void TStatisticsDialog::Start()
{
    if (running_)
        return;
    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker is
    // joined before worker_ is set again.
    Join();
    // Two measurements at once would disturb each other's times, so this one does not start, and
    // the status line gives the reason.
    if (BackgroundMeasurements().Running()) {
        status_->setText(BackgroundMeasurements().Reason());
        return;
    }
    // Brings the tree up to date with the registry before the ticks are read, so Choice names only
    // routines that exist now.
    ShowRows();
    const TStatisticsChoice choice = Choice();
    // The rows below are built from measured_. It is set only here, past the check of running_, so
    // it does not change during a run.
    measured_ = routines_;
    std::vector<TBenchmarkRow> rows;
    // Turns each chosen name and precision back into its routine. rowOf_, where it is set, makes
    // the row in place of worker::MeasuredRow.
    for (const TStatisticsRow& chosen : choice.Rows)
        for (const TRoutine& routine : measured_.OfPrecision(chosen.Precision))
            if (routine.Name == chosen.Routine)
                rows.push_back(rowOf_ ? rowOf_(routine) : worker::MeasuredRow(routine));
    // Stops before anything of the last run is reset. Later code relies on this too: RunEnded
    // reads the first result of a report.
    if (rows.empty()) {
        status_->setText(QStringLiteral("Tick the rows to measure"));
        return;
    }
    std::vector<TMeasurementItem> items =
        MeasurementItems(rows.size(), choice.Modes != TModeChoice::Latency, choice.Modes != TModeChoice::Throughput);

    // The results of the run before stay in view until this one has its
    // own: a cancelled or closed run leaves them.
    cancelled_ = false;
    // Everything the worker and ShowProgress read is reset before the thread exists, so neither
    // meets the last run's values. In timingStartMs_, -1 means that no timed repetition has begun.
    cancel_ = false;
    calibrating_ = true;
    step_ = 0;
    timingStartMs_ = -1;
    items_ = static_cast<int>(items.size());
    // Counts the timed steps of the whole run: 8 items with 5 repetitions each make 40.
    repetitionsTotal_ = items_ * choice.Repetitions;
    minSeconds_ = choice.MinSeconds;
    {
        const std::lock_guard lock(stepMutex_);
        stepText_.clear();
    }
    // Has to be set before ShowState and ShowProgress: the first locks the options by it, and the
    // second returns at once without it.
    running_ = true;
    progress_->setValue(0);
    // Started before the thread, which reads this clock when the timed part begins.
    elapsed_.start();
    ShowState();
    ShowProgress();
    timer_->start();

    // The end reaches the dialog as a queued call, which Qt drops if the
    // dialog is gone; the destructor waits for the thread first anyway. The
    // window's timed commands wait while the thread runs, however it ends.
    worker_ = std::thread(
        [this, rows = std::move(rows), items = std::move(items), choice,
         measuring = BackgroundMeasurements().Hold(QStringLiteral("the statistics benchmark runs"))]() mutable {
            auto outcome = std::make_shared<TOutcome>();
            // The last row announced. It lives outside the try block so that the handler of a math
            // error can still name it.
            std::string current;
            try {
                const double tscHz = GetCpuClockHz();
                // Spans the measurement only: it is made just before the repetitions and finished
                // right after them.
                TCoreClockSpan coreClock;
                std::vector<TItemResult> results = MeasureRoundRobin(
                    rows, items, choice.Repetitions, choice.MinSeconds,
                    [&](int done, int, const TMeasurementItem& item, bool calibrating) {
                        // The flag is looked at only when a step is announced, so a cancelled run
                        // still finishes the step it is in.
                        if (cancel_)
                            throw TCancelled();
                        const TBenchmarkRow& row = rows[item.Row];
                        current = row.Routine + " " + PrecisionWord(row.Precision) + " " + BenchmarkModeWord(item.Mode);
                        {
                            // Guards only the text, which ShowProgress copies under the same lock.
                            // The block ends at once, so the lock is not held while a repetition
                            // is timed.
                            const std::lock_guard lock(stepMutex_);
                            stepText_ = (calibrating ? "calibrating " : "") + current;
                        }
                        // True once a run: at the first timed repetition calibrating_ still holds
                        // true from the calibration. It has to be tested before the next line
                        // overwrites it.
                        if (!calibrating && calibrating_)
                            timingStartMs_ = elapsed_.elapsed();
                        calibrating_ = calibrating;
                        step_ = done;
                    });
                const TCoreClock core = coreClock.Finish();
                // The rows may be moved away only now, since the progress callback read their
                // names until MeasureRoundRobin returned.
                outcome->Report = std::make_unique<TBenchmarkReport>(MakeBenchmarkReport(
                    std::move(rows), std::move(results), choice.Repetitions, choice.MinSeconds, tscHz, core));
                // The factor turns Hz into MHz: 3e9 becomes 3000.
                outcome->Context = ReadBenchmarkContext(platform::ProgramFilePath(), tscHz * 1e-6);
                outcome->Context.CoreClockMhz = core.Hz * 1e-6;
                outcome->Context.CoreClockMethod = CoreClockMethodText(core.Method);
            } catch (const TCancelled&) {
                // TCancelled is not a std::exception, so it needs a handler of its own; an
                // exception that leaves the thread's function ends the program.
                outcome->Cancelled = true;
            } catch (const platform::EMathError& e) {
                // As --benchmark says it: the fault and the row it came from.
                platform::ResetFloatingPoint();
                outcome->Error = FromBytes(e.what()) + QStringLiteral(" in ") + FromBytes(current);
            } catch (const std::exception& e) {
                outcome->Error = FromBytes(e.what());
            }
            // The hold is given back before the end is posted, so that RunEnded's call of
            // ShowState does not meet this run's own hold and leave Start disabled.
            measuring.Release();
            QMetaObject::invokeMethod(
                this, [this, outcome] { RunEnded(outcome); }, Qt::QueuedConnection);
        });
}

// Only asks for the end. The run counts as running until the worker's outcome reaches RunEnded,
// and ShowProgress leaves the text alone in the meantime. A second call does nothing.
void TStatisticsDialog::Cancel()
{
    if (!running_ || cancel_)
        return;
    cancel_ = true;
    cancelButton_->setEnabled(false);
    status_->setText(QStringLiteral("Cancelling..."));
}

void TStatisticsDialog::ShowProgress()
{
    if (!running_ || cancel_)
        return;
    const double elapsed = static_cast<double>(elapsed_.elapsed()) / 1000.0;
    // Read once, so that the estimate and the text below speak of the same step even if the worker
    // moves on.
    const int step = step_;
    std::string text;
    {
        const std::lock_guard lock(stepMutex_);
        text = stepText_;
    }
    // A repetition lasts about the minimum time once calibrated; the
    // calibration of an item takes what those before it took.
    // Until a step is done, each is taken to last the minimum time.
    const TTimeLeftRules rules{.StepGuess = minSeconds_};
    double left = 0;
    QString where;
    if (calibrating_) {
        // The announced step is still under way, so one fewer is done; before the first
        // announcement this stays at 0.
        const int calibrated = std::max(0, step - 1);
        // Adds the whole timed part to what is left of the calibration: 40 repetitions of 0.5 s
        // add 20 s.
        left = SecondsLeftAtPace(elapsed, calibrated, items_, rules).value_or(0) + repetitionsTotal_ * minSeconds_;
        where = QStringLiteral("Row %1 of %2").arg(std::max(step, 1)).arg(items_);
    } else {
        const int repeated = std::max(0, step - 1);
        const qint64 timingStart = timingStartMs_;
        // The pace of the repetitions is taken from the start of the timed part, so the
        // calibration does not distort it: 10 s elapsed with a start at 4000 ms leaves 6 s. A
        // start still at -1 counts as 0.
        const double timing = elapsed - static_cast<double>(std::max<qint64>(timingStart, 0)) / 1000.0;
        left = SecondsLeftAtPace(timing, repeated, repetitionsTotal_, rules).value_or(0);
        where = QStringLiteral("Repetition %1 of %2").arg(step).arg(repetitionsTotal_);
    }
    // With 10 s gone and 30 s left the share is 0.25 and the bar stands at 250. The test avoids
    // dividing zero by zero at the very start. When the estimate grows, the bar can move back.
    const double share = elapsed + left > 0 ? elapsed / (elapsed + left) : 0;
    progress_->setValue(static_cast<int>(std::clamp(share, 0.0, 1.0) * 1000));
    // One arg call with all four texts puts them in together, so a percent sign in a routine's
    // name is not taken for a place marker.
    status_->setText(QStringLiteral("%1: %2. Elapsed %3 s, %4")
                         .arg(where, FromBytes(text), Seconds(elapsed_.elapsed()), FromBytes(TimeLeftText(left))));
}

// Runs on the dialog's thread, for every way a run can end. The three cases differ only in what
// they show: the old report is replaced when there is a new one, and stays after a cancel or an
// error.
void TStatisticsDialog::RunEnded(const std::shared_ptr<TOutcome>& outcome)
{
    // Short, as posting this call is the last thing the worker does.
    Join();
    // The run was already ended by done, whose Join let the worker post this call all the same.
    // Its outcome is dropped.
    if (!running_)
        return;
    running_ = false;
    timer_->stop();
    const QString seconds = Seconds(elapsed_.elapsed());
    if (outcome->Report) {
        // Comes first, because TableText and ShowTable read report_, and JsonText later pairs it
        // with the context_ set here.
        report_ = std::move(outcome->Report);
        context_ = outcome->Context;
        tableView_->setPlainText(TableText());
        ShowTable();
        DrawBenchmarkPlot(*plot_, *report_);
        ThemePlot(*plot_, palette());
        progress_->setValue(progress_->maximum());
        // There is one result for each item: 4 rows in one mode give 4 results, in both modes 8.
        // The front() below needs at least one, which Start ensures by refusing an empty choice.
        const bool bothModes = report_->Results.size() > report_->Rows.size();
        const QString modes =
            bothModes ? QStringLiteral("both modes") : FromBytes(BenchmarkModeWord(report_->Results.front().Item.Mode));
        QString text = QStringLiteral("Done in %1 s: %2 rows in %3, %4 repetitions each")
                           .arg(seconds)
                           .arg(report_->Rows.size())
                           .arg(modes)
                           .arg(report_->Repetitions);
        // The table says which and why, below it.
        const auto failed = std::count_if(report_->Results.begin(), report_->Results.end(),
                                          [](const TItemResult& result) { return result.Failed(); });
        // A row that failed does not fail the run: the others keep their results, and the count is
        // only added to the text.
        if (failed > 0)
            text += QStringLiteral("; %1 failed, their messages below the table").arg(failed);
        status_->setText(text);
    } else if (outcome->Cancelled) {
        cancelled_ = true;
        status_->setText(QStringLiteral("Cancelled after %1 s").arg(seconds));
    } else {
        status_->setText(QStringLiteral("Stopped after %1 s: %2").arg(seconds, outcome->Error));
    }
    // After running_ is cleared, so that the options and Start come back, and the copy and save
    // buttons if there is a report.
    ShowState();
    emit Finished();
}

// The one place that enables the options and buttons. It works them out anew from running_,
// cancel_, report_ and the background measurements, so it may be called at any time, and has to be
// called after one of these changes.
void TStatisticsDialog::ShowState()
{
    // This dialog's own run also holds the background measurements, so Running() alone would not
    // tell it from someone else's.
    const bool others = !running_ && BackgroundMeasurements().Running();
    for (QWidget* option :
         std::initializer_list<QWidget*>{modeBox_, repetitionsBox_, minTimeBox_, rowsTree_, allButton_, noneButton_})
        option->setEnabled(!running_);
    startButton_->setEnabled(!running_ && !others);
    startButton_->setToolTip(others ? BackgroundMeasurements().Reason() : QString());
    cancelButton_->setEnabled(running_ && !cancel_);
    // During a run the earlier results stay visible but cannot be copied or saved.
    const bool results = report_ != nullptr && !running_;
    copyButton_->setEnabled(results);
    savePictureButton_->setEnabled(results);
    saveJsonButton_->setEnabled(results);
}

void TStatisticsDialog::SetTableHeadings(const std::vector<std::string>& headings)
{
    QStringList labels;
    for (const std::string& heading : headings)
        labels << FromBytes(heading);
    // The count goes first: labels are set only for columns that exist.
    table_->setColumnCount(static_cast<int>(labels.size()));
    table_->setHorizontalHeaderLabels(labels);
}

void TStatisticsDialog::ShowTable()
{
    // With sorting on, a row could move as soon as a cell in the sorted column is set, and its
    // remaining cells would land in another row.
    table_->setSortingEnabled(false);
    const TBenchmarkTableCells cells = report_ ? BenchmarkTableCells(*report_) : TBenchmarkTableCells{};
    if (!cells.Headings.empty())
        SetTableHeadings(cells.Headings);  // with lanes where a vector function is among the rows
    table_->setRowCount(static_cast<int>(cells.Rows.size()));
    for (std::size_t r = 0; r < cells.Rows.size(); ++r) {
        // The table's rows need not follow the order of the results, so each row looks up the
        // index of its own.
        const bool failed = report_->Results[cells.Results[r]].Failed();
        for (std::size_t c = 0; c < cells.Rows[r].size(); ++c) {
            // The name as the text table shows it, control characters and all.
            auto* cell = new TTableCell(FromBytes(c == 0 ? platform::ShownText(cells.Rows[r][c]) : cells.Rows[r][c]));
            // Names to the left, numbers to the right, as in the text.
            cell->setTextAlignment(Qt::AlignVCenter | (cells.RightAligned[c] ? Qt::AlignRight : Qt::AlignLeft));
            if (failed)
                cell->setForeground(QColor(200, 0, 0));
            // The table takes ownership of the cell and deletes the one it replaces.
            table_->setItem(static_cast<int>(r), static_cast<int>(c), cell);
        }
    }
    // In the text's order until a heading is clicked.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
}

// The text of --benchmark for the current report, used both below the table and for the clipboard.
// Empty before the first finished run.
QString TStatisticsDialog::TableText() const
{
    if (!report_)
        return QString();
    std::ostringstream out;
    WriteBenchmarkTable(out, *report_);
    return FromBytes(out.str());
}

// Stays a byte string, not a QString, because SaveJson writes it to the file as it is. Empty
// without a report, which SaveJson rules out before it calls this.
std::string TStatisticsDialog::JsonText() const
{
    if (!report_)
        return std::string();
    std::ostringstream out;
    WriteBenchmarkJson(out, context_, *report_);
    return out.str();
}

bool TStatisticsDialog::SavePicture(const QString& path)
{
    if (!report_)
        return false;
    // The size comes from the report, so the same results give the same picture size however large
    // the window is.
    const QSize size = BenchmarkPlotSize(*report_);
    std::string error;
    // The picture as --plot draws it, whatever the size and the colours of
    // the tab.
    QCustomPlot picture;
    DrawBenchmarkPlot(picture, *report_);
    // encodeName turns the path into the bytes the file system uses for names. On failure the
    // reason goes to the status line and the caller gets false.
    if (!WritePlotFile(picture, QFile::encodeName(path).toStdString(), size.width(), size.height(), error)) {
        status_->setText(FromBytes(error));
        return false;
    }
    status_->setText(QStringLiteral("Saved the picture to %1").arg(path));
    return true;
}

// Returns false without a report and leaves the status line alone; a failed write shows its reason
// there.
bool TStatisticsDialog::SaveJson(const QString& path)
{
    if (!report_)
        return false;
    std::string error;
    if (!platform::WriteResultFile(QFile::encodeName(path).toStdString(), JsonText(), error)) {
        status_->setText(FromBytes(error));
        return false;
    }
    status_->setText(QStringLiteral("Saved the JSON to %1").arg(path));
    return true;
}

void TStatisticsDialog::CopyShown()
{
    if (!report_)
        return;
    // Follows the tab in view: the picture tab copies an image, the other one the whole text,
    // whatever order the table is sorted in.
    if (tabs_->currentWidget() == plot_) {
        const QSize size = BenchmarkPlotSize(*report_);
        // Drawn afresh as in SavePicture, so neither the tab's size nor the desktop's colours get
        // into the copied image.
        QCustomPlot picture;
        DrawBenchmarkPlot(picture, *report_);
        QApplication::clipboard()->setPixmap(picture.toPixmap(size.width(), size.height()));
    } else {
        QApplication::clipboard()->setText(TableText());
    }
}

void TStatisticsDialog::SavePictureClicked()
{
    QFileDialog dialog(this, QStringLiteral("Save Picture"));
    dialog.setObjectName(QStringLiteral("SavePictureDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = {QStringLiteral("PNG (*.png)"), QStringLiteral("PDF (*.pdf)"),
                                 QStringLiteral("SVG (*.svg)")};
    dialog.setNameFilters(filters);
    // A name typed without an extension takes the chosen format's.
    dialog.setDefaultSuffix(QStringLiteral("png"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& filter) {
        const char* const suffixes[] = {"png", "pdf", "svg"};
        // The suffixes stand in the order of the filters, so one index serves both: choosing "SVG
        // (*.svg)" gives 2 and so "svg". An unknown filter gives -1 and leaves the suffix as it
        // was.
        const qsizetype index = filters.indexOf(filter);
        if (index >= 0)
            dialog.setDefaultSuffix(FromBytes(suffixes[index]));
    });
    dialog.setDirectory(KeptFolder(QStringLiteral("StatisticsPicture"), QDir::currentPath()));
    dialog.selectFile(QStringLiteral("statistics.png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Kept before the write, so the folder is remembered even if saving fails. The JSON files have
    // a key of their own, and the two folders do not mix.
    KeepFolder(QStringLiteral("StatisticsPicture"), dialog.selectedFiles().front());
    SavePicture(dialog.selectedFiles().front());
}

void TStatisticsDialog::SaveJsonClicked()
{
    QFileDialog dialog(this, QStringLiteral("Save JSON"));
    dialog.setObjectName(QStringLiteral("SaveJsonDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("JSON (*.json)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setDirectory(KeptFolder(QStringLiteral("StatisticsJson"), QDir::currentPath()));
    dialog.selectFile(QStringLiteral("statistics.json"));
    // The empty list is ruled out as well, since front() below needs an entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    KeepFolder(QStringLiteral("StatisticsJson"), dialog.selectedFiles().front());
    SaveJson(dialog.selectedFiles().front());
}

void TStatisticsDialog::done(int result)
{
    // A refusal returns without calling QDialog::done, so the dialog stays open and the run goes
    // on.
    if (running_ && !AskBeforeLoss(this, QStringLiteral("Stop the benchmark? The results shown before it stay.")))
        return;
    // Closed: the run stops, and nothing of it runs on.
    cancel_ = true;
    // The flag is up by now, so this waits only until the worker's next progress callback. The
    // dialog does not respond meanwhile.
    Join();
    // Does the part of RunEnded that a cancelled run needs, at once instead of by the queued call.
    // That call still arrives, finds running_ false and changes nothing.
    if (running_) {
        running_ = false;
        cancelled_ = true;
        timer_->stop();
        status_->setText(QStringLiteral("Cancelled"));
        ShowState();
        emit Finished();
    }
    // Hides the dialog but does not delete it, so the next click on the tool button brings it back
    // with its results.
    QDialog::done(result);
}

void TStatisticsDialog::changeEvent(QEvent* event)
{
    // A desktop that changes its theme: the picture in the new colours.
    if (event->type() == QEvent::PaletteChange && plot_ != nullptr) {
        // Draws first and themes afterwards, the order RunEnded uses too. Without a report only
        // the empty plot's colours change. The test of plot_ above is for a palette change that
        // comes before the constructor has made the plot.
        if (report_)
            DrawBenchmarkPlot(*plot_, *report_);
        ThemePlot(*plot_, palette());
    }
    QDialog::changeEvent(event);
}

bool TStatisticsDialog::event(QEvent* event)
{
    // Back from the Routines dialog, or the window: the rows as they are now.
    if (event->type() == QEvent::WindowActivate && !running_)
        ShowRows();
    // The base class still gets the event, whether or not the rows were refreshed. During a run
    // the tree stays as it was at the start.
    return QDialog::event(event);
}

// May be called at any time and more than once, as there is nothing to wait for before the first
// run or after an earlier join. It has to run on the dialog's thread: a thread cannot join itself.
void TStatisticsDialog::Join()
{
    if (worker_.joinable())
        worker_.join();
}

QToolButton* AddStatisticsToolButton(QWidget* panel, QWidget* window, const TRoutineRegistry& routines)
{
    QToolButton* button = AppendToolButton(panel, QStringLiteral("StatisticsSpeedButton"), QStringLiteral("Statistics"),
                                           StatisticsIcon());
    // Captures the registry by reference, so it has to live as long as the button can be clicked.
    QObject::connect(button, &QToolButton::clicked, window, [window, &routines] {
        // The dialog is made at the first click and found again at later ones as a direct child of
        // the window, which also deletes it in the end. So there is one per window, and its
        // options and results last between openings.
        auto* dialog = window->findChild<TStatisticsDialog*>(QString(), Qt::FindDirectChildrenOnly);
        if (dialog == nullptr)
            dialog = new TStatisticsDialog(window, routines);
        dialog->show();
        // The dialog is not modal and may be open behind the window, where show alone would change
        // nothing. Activating it also makes its event handler refresh the rows.
        dialog->raise();
        dialog->activateWindow();
    });
    return button;
}
