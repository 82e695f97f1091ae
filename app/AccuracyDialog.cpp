/*
 * Runs the accuracy check from a dialog that does not block the main window. The GUI thread turns
 * the choosers into options and starts one worker thread, which runs the check, writes its
 * progress into done_ and posts finished rows and the end back as queued calls; a timer shows the
 * progress. running_, used only on the GUI thread, decides whether a posted call still counts, and
 * cancel_ is how the GUI thread asks the worker to stop. Closing, ending and destroying each join
 * the thread, and a cancelled run puts back the rows held in previousRows_.
 */
#include "AccuracyDialog.h"
#include "worker/OutsideMeasurements.h"

#include "BackgroundMeasurements.h"
#include "DialogPlace.h"
#include "ErrorProfilePlot.h"
#include "PlotFile.h"
#include "PlotTheme.h"
#include "ProgramText.h"
#include "SpeedButtonIcons.h"

#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyText.h"
#include "accuracy/SampleArguments.h"
#include "platform/TimeLeft.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

QString Text(const std::string& text) { return FromBytes(text); }

// A target: rings and a centre dot.
QIcon AccuracyIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(IconInk(QColor(60, 60, 60)), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
    p.end();
    return QIcon(pixmap);
}

}  // namespace

TAccuracyDialog::TAccuracyDialog(QWidget* parent, accuracy::TAccuracyOptions options, const TRoutineRegistry& routines)
    : QDialog(parent), options_(options), routines_(routines)
{
    setWindowTitle(QStringLiteral("Accuracy"));
    setModal(false);

    // What to measure.
    auto* choices = new QGroupBox(QStringLiteral("Measure"), this);
    // Single is checked at every one of its arguments, the others at samples.
    for (const TPrecisionEntry& entry : PrecisionTable) {
        std::string text = std::string("&") + entry.Name;
        if (entry.Precision == TPrecision::Single)
            text += std::string(" (every ") + entry.CType + ")";
        QCheckBox*& box = precisionBoxes_[static_cast<std::size_t>(entry.Precision)];
        box = new QCheckBox(FromBytes(text), choices);
        box->setChecked(options_.Precisions.Has(entry.Precision));
    }
    // The rounding modes, each a block of rows; to nearest unless asked.
    for (const accuracy::TRoundingEntry& entry : accuracy::RoundingTable) {
        QCheckBox*& box = roundingBoxes_[static_cast<std::size_t>(entry.Rounding)];
        box = new QCheckBox(FromBytes(entry.Name), choices);
        box->setChecked(std::find(options_.Roundings.begin(), options_.Roundings.end(), entry.Rounding) !=
                        options_.Roundings.end());
    }
    samples_ = new QSpinBox(choices);
    samples_->setRange(0, static_cast<int>(accuracy::MaxSamples));
    samples_->setSingleStep(10000);
    samples_->setGroupSeparatorShown(true);
    // Cut to the limit while still 64 bits wide: a larger count cast to int first could come out
    // negative.
    samples_->setValue(static_cast<int>(std::min<std::uint64_t>(options_.Samples, accuracy::MaxSamples)));
    auto* samplesLabel = new QLabel(QStringLiteral("&Random arguments (Double, Extended):"), choices);
    samplesLabel->setBuddy(samples_);
    rowList_ = new QListWidget(choices);
    rowList_->setSelectionMode(QAbstractItemView::NoSelection);
    auto* rowsLabel = new QLabel(QStringLiteral("Ro&ws:"), choices);
    rowsLabel->setBuddy(rowList_);
    auto* all = new QPushButton(QStringLiteral("All"), choices);
    auto* none = new QPushButton(QStringLiteral("None"), choices);
    for (QPushButton* b : {all, none})
        b->setAutoDefault(false);
    auto* precisions = new QVBoxLayout;
    for (QCheckBox* box : precisionBoxes_)
        precisions->addWidget(box);
    precisions->addStretch(1);
    auto* samplesRow = new QHBoxLayout;
    samplesRow->addWidget(samplesLabel);
    samplesRow->addWidget(samples_);
    samplesRow->addStretch(1);
    precisions->addLayout(samplesRow);
    auto* roundingRow = new QHBoxLayout;
    roundingRow->addWidget(new QLabel(QStringLiteral("Rounding:"), choices));
    for (QCheckBox* box : roundingBoxes_)
        roundingRow->addWidget(box);
    roundingRow->addStretch(1);
    precisions->addLayout(roundingRow);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(rowsLabel);
    listButtons->addWidget(all);
    listButtons->addWidget(none);
    listButtons->addStretch(1);
    auto* choiceLayout = new QHBoxLayout(choices);
    choiceLayout->addLayout(precisions);
    choiceLayout->addLayout(listButtons);
    choiceLayout->addWidget(rowList_, 1);
    rowList_->setMaximumHeight(fontMetrics().height() * 8);
    connect(all, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < rowList_->count(); ++i)
            rowList_->item(i)->setCheckState(Qt::Checked);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < rowList_->count(); ++i)
            rowList_->item(i)->setCheckState(Qt::Unchecked);
    });
    // The choice of an options' filter, and every name when it has none.
    if (options_.Keep)
        for (const TRoutine& routine : routines_.Routines())
            if (options_.Keep(routine.Name))
                chosenNames_.insert(routine.Name);
    // Comes after the filter has filled chosenNames_: the list is still empty here, so only names
    // in that set get a check mark. Without a filter nothing is checked yet, and the loop below
    // checks every item.
    RefreshRows();
    if (!options_.Keep)
        for (int i = 0; i < rowList_->count(); ++i)
            rowList_->item(i)->setCheckState(Qt::Checked);

    table_ = new QTableWidget(0, 0, this);
    SetColumns(false);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every row of one line fits without scrolling (FitRows).
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    chart_ = new QCustomPlot(this);
    chart_->setMinimumHeight(300);
    DrawChart();
    tabs_ = new QTabWidget(this);
    tabs_->addTab(table_, QStringLiteral("&Table"));
    tabs_->addTab(chart_, QStringLiteral("C&hart"));

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    status_ = new QLabel(this);
    startButton_ = new QPushButton(QStringLiteral("S&tart"), this);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    savePictureButton_ = new QPushButton(QStringLiteral("Save &picture..."), this);
    copyButton_ = new QPushButton(QStringLiteral("&Copy"), this);
    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    closeButton_->setObjectName(QStringLiteral("CloseButton"));
    for (QPushButton* b : {startButton_, cancelButton_, savePictureButton_, copyButton_, closeButton_})
        b->setAutoDefault(false);
    startButton_->setDefault(true);
    cancelButton_->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(startButton_);
    buttons->addWidget(savePictureButton_);
    buttons->addWidget(copyButton_);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(ScrollingContent(this));
    layout->addWidget(choices);
    layout->addWidget(tabs_, 1);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    FitContentToScreen(this);
    resize(1200, 0);
    FitRows();
    KeepDialogPlace(this, QStringLiteral("Accuracy"), size());

    connect(startButton_, &QPushButton::clicked, this, &TAccuracyDialog::Start);
    connect(cancelButton_, &QPushButton::clicked, this, &TAccuracyDialog::Cancel);
    // reject leads to done, so Close, Escape and the window's close button ask the same question
    // while a run goes on.
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(copyButton_, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(TableText()); });
    connect(savePictureButton_, &QPushButton::clicked, this, &TAccuracyDialog::ChooseAndSavePicture);
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TAccuracyDialog::ShowProgress);
}

// A std::thread destroyed while joinable ends the program, and this one uses members of the
// dialog. So it is told to stop and waited for before they go.
TAccuracyDialog::~TAccuracyDialog()
{
    cancel_ = true;
    Join();
}

QCheckBox* TAccuracyDialog::PrecisionBox(TPrecision precision) const
{
    return precisionBoxes_[static_cast<std::size_t>(precision)];
}

// Rebuilds the list from the registry, which may have changed since it was last shown, and keeps
// the user's check marks by name. During a run it does nothing, so the list keeps showing what is
// being measured.
void TAccuracyDialog::RefreshRows()
{
    if (running_)
        return;
    // The choice as it is now, then the list anew: a name of a routine in
    // several precisions once, with them.
    std::set<std::string> known;
    // The marks must be read before clear deletes the items below. Unchecked names are erased, so
    // chosenNames_ matches the list for every name in it.
    for (int i = 0; i < rowList_->count(); ++i) {
        const std::string name = ToBytes(rowList_->item(i)->data(Qt::UserRole).toString());
        known.insert(name);
        if (rowList_->item(i)->checkState() == Qt::Checked)
            chosenNames_.insert(name);
        else
            chosenNames_.erase(name);
    }
    // The run keeps routines by their own name; the list shows them as the
    // table does ("acosf (C library)").
    std::vector<std::string> names;
    // names, shown and words run in parallel. A routine found in two precisions gets one entry
    // with both words joined by a comma, under the shown name of its first appearance.
    std::vector<QString> shown, words;
    for (const TRoutine& routine : routines_.Routines()) {
        const auto at = std::find(names.begin(), names.end(), routine.Name);
        const QString word = FromBytes(PrecisionWord(routine.Precision()));
        if (at == names.end()) {
            names.push_back(routine.Name);
            shown.push_back(Text(accuracy::AccuracyRoutineName(routine)));
            words.push_back(word);
        } else {
            words[at - names.begin()] += QStringLiteral(", ") + word;
        }
    }
    rowList_->clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("%1  (%2)").arg(shown[i], words[i]), rowList_);
        item->setData(Qt::UserRole, Text(names[i]));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A name not seen in the list before is checked too, so a new routine is measured by
        // default. With a and b listed, b unchecked, and c added, a and c end up checked. On the
        // first filling known is empty and chosenNames_ alone decides.
        const bool chosen = chosenNames_.count(names[i]) != 0 || (known.count(names[i]) == 0 && !known.empty());
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        if (chosen)
            chosenNames_.insert(names[i]);
    }
}

// Sets the headers and remembers the layout in roundingColumns_, which PutRow follows for its
// cells. Rows already in the table are not changed, so it is called while the table is empty.
// Rounding goes in at index 2, the same place as in PutRow.
void TAccuracyDialog::SetColumns(bool rounding)
{
    roundingColumns_ = rounding;
    std::vector<std::string> columns = accuracy::AccuracyColumns(rounding);
    if (rounding)
        columns.insert(columns.begin() + 2, "Rounding");
    table_->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const std::string& column : columns)
        headers << Text(column);
    table_->setHorizontalHeaderLabels(headers);
}

QCheckBox* TAccuracyDialog::RoundingBox(accuracy::TRounding rounding) const
{
    return roundingBoxes_[static_cast<std::size_t>(rounding)];
}

// A run under way is described by options_ as it was started. Otherwise options_ is the base, so
// fields without a chooser, such as Threads, keep their value, and the choosers overwrite the
// rest.
accuracy::TAccuracyOptions TAccuracyDialog::ChosenOptions() const
{
    if (running_)
        return options_;
    accuracy::TAccuracyOptions options = options_;
    for (const TPrecisionEntry& entry : PrecisionTable)
        options.Precisions.Set(entry.Precision, PrecisionBox(entry.Precision)->isChecked());
    options.Samples = static_cast<std::uint64_t>(samples_->value());
    options.Roundings.clear();
    for (const accuracy::TRoundingEntry& entry : accuracy::RoundingTable)
        if (RoundingBox(entry.Rounding)->isChecked())
            options.Roundings.push_back(entry.Rounding);
    // The filter holds its own set of names and not the list: it is used by the worker thread, and
    // widgets belong to the GUI thread. Copies of the filter share the one set.
    auto names = std::make_shared<std::set<std::string>>();
    for (int i = 0; i < rowList_->count(); ++i)
        if (rowList_->item(i)->checkState() == Qt::Checked)
            names->insert(ToBytes(rowList_->item(i)->data(Qt::UserRole).toString()));
    options.Keep = [names](const std::string& name) { return names->count(name) != 0; };
    options.Routines = &routines_;
    if (!options.CheckOutside)
        options.CheckOutside = worker::CheckOutside;
    return options;
}

int TAccuracyDialog::ExpectedRows() const
{
    accuracy::TAccuracyOptions options = running_ ? options_ : ChosenOptions();
    options.Routines = running_ ? &measured_ : &routines_;
    return static_cast<int>(accuracy::AccuracyRowCount(options));
}

// Only grows the window, up to the height free on the screen. With 10 rows and a font 16 pixels
// high, a row takes 22 and the height is (10 + 14) * 22 + 80 = 608.
void TAccuracyDialog::FitRows()
{
    // The rows with the header, the choosers, the progress bar and the
    // buttons: fourteen rows' height and the layout's margins beside them.
    int height = (ExpectedRows() + 14) * (fontMetrics().height() + 6) + 80;
    if (const QScreen* place = screen())
        height = std::min(height, place->availableGeometry().height());
    if (height > this->height())
        resize(width(), height);
}

void TAccuracyDialog::SetChoosersEnabled(bool enabled)
{
    for (QCheckBox* box : precisionBoxes_)
        box->setEnabled(enabled);
    for (QCheckBox* box : roundingBoxes_)
        box->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{samples_, rowList_, startButton_})
        w->setEnabled(enabled);
    // The labels and the All and None buttons are not listed above; they follow the group box,
    // found as the parent of the first precision box. Otherwise All and None could change the
    // marks during a run.
    if (auto* box = precisionBoxes_[0]->parentWidget())
        box->setEnabled(enabled);
}

void TAccuracyDialog::Start()
{
    if (running_)
        return;
    Join();
    // Read while running_ is still false: once it is true, ChosenOptions gives back the old
    // options_.
    options_ = ChosenOptions();
    // The worker reads this copy, so a change to routines_ during the run does not reach it.
    measured_ = routines_;
    options_.Routines = &measured_;
    previousRows_ = std::move(rows_);
    ShowRows({});
    // The rows of a directed mode name it from the first row on.
    SetColumns(std::any_of(options_.Roundings.begin(), options_.Roundings.end(),
                           [](accuracy::TRounding r) { return r != accuracy::TRounding::Nearest; }));
    // Closing the dialog leaves cancel_ set, so it is cleared before the new thread looks at it.
    cancel_ = false;
    done_ = 0;
    total_ = accuracy::AccuracyArgumentCount(options_);
    // Set before FitRows, which then counts the rows of this run, and before the thread starts,
    // because AddRow and RunEnded drop calls that find it false.
    running_ = true;
    FitRows();
    progress_->setValue(0);
    SetChoosersEnabled(false);
    cancelButton_->setEnabled(true);
    elapsed_.start();
    ShowProgress();
    timer_->start();

    // Rows and the end reach the dialog as queued calls, which Qt drops if
    // the dialog is gone; the destructor waits for the thread first anyway.
    // The window disables its timed commands while the thread runs, however it ends.
    worker_ = std::thread([this, measuring = BackgroundMeasurements().Hold(
                                     QStringLiteral("the accuracy check runs on every processor"))] {
        accuracy::TAccuracyCallbacks callbacks;
        callbacks.Cancel = &cancel_;
        // The row is copied into the queued call, as the reference may not outlive this callback
        // and AddRow runs later on the GUI thread.
        callbacks.Row = [this](const accuracy::TAccuracyRow& row) {
            QMetaObject::invokeMethod(
                this, [this, row] { AddRow(row); }, Qt::QueuedConnection);
        };
        callbacks.Progress = [this](const accuracy::TAccuracyProgress& progress) { done_ = progress.Done; };
        // The count of rows tells a full run from a stopped one. With 12 expected, 12 rows are
        // complete even if the cancel came late, while 9 make RunEnded restore the earlier rows.
        const std::size_t expected = accuracy::AccuracyRowCount(options_);
        bool complete = false;
        QString error;
        // An exception leaving a thread's function ends the program, so it is carried to the
        // dialog as text.
        try {
            complete = accuracy::RunAccuracy(options_, callbacks).size() == expected;
        } catch (const std::exception& e) {
            error = FromBytes(e.what());
        }
        // Posted last: queued calls to one object from one thread arrive in order, so the rows are
        // in the table before RunEnded runs.
        QMetaObject::invokeMethod(
            this, [this, complete, error] { RunEnded(complete, error); }, Qt::QueuedConnection);
    });
}

// Only asks the worker to stop. running_ stays true until RunEnded arrives, so the choosers stay
// off and Start does nothing in between.
void TAccuracyDialog::Cancel()
{
    if (!running_)
        return;
    cancel_ = true;
    cancelButton_->setEnabled(false);
    status_->setText(QStringLiteral("Cancelling..."));
}

QString TAccuracyDialog::TableText() const
{
    const std::string failures = accuracy::AccuracyFailuresText(rows_);
    return Text(accuracy::AccuracyTableText(rows_) + (failures.empty() ? "" : "\n" + failures));
}

bool TAccuracyDialog::SavePicture(const QString& fileName, QString& error)
{
    // Drawn at the size the command line writes, whatever the tab's size.
    const QSize size = ErrorProfilePictureSize(ErrorProfileBands(rows_));
    // On a plot of its own: the file has the picture's colours, whatever
    // the desktop's.
    QCustomPlot picture;
    DrawErrorProfiles(picture, rows_);
    std::string why;
    if (!WritePlotFile(picture, QFile::encodeName(fileName).toStdString(), size.width(), size.height(), why)) {
        error = FromBytes(why);
        return false;
    }
    return true;
}

void TAccuracyDialog::ChooseAndSavePicture()
{
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save picture"),
        QDir(KeptFolder(QStringLiteral("AccuracyPicture"), QDir::currentPath()))
            .filePath(QStringLiteral("accuracy.png")),
        QStringLiteral("PNG (*.png);;PDF (*.pdf);;SVG (*.svg)"), nullptr, QFileDialog::DontUseNativeDialog);
    if (fileName.isEmpty())
        return;
    KeepFolder(QStringLiteral("AccuracyPicture"), fileName);
    QString error;
    if (!SavePicture(fileName, error))
        QMessageBox::critical(this, QStringLiteral("Save picture"), error);
}

void TAccuracyDialog::done(int result)
{
    // A run of minutes is not thrown away by a stray Escape.
    if (running_ &&
        !AskBeforeLoss(this, QStringLiteral("Stop the accuracy check? The rows shown before it started stay.")))
        return;
    // Closed: the run stops, and nothing of it runs on.
    cancel_ = true;
    // Waits until the worker has returned. Its queued calls may still be waiting; they find
    // running_ false later and do nothing.
    Join();
    // Asked again because the run may have ended, through RunEnded, while the question was open.
    if (running_) {
        running_ = false;
        timer_->stop();
        SetChoosersEnabled(true);
        cancelButton_->setEnabled(false);
        ShowRows(std::move(previousRows_));
        status_->setText(QStringLiteral("Cancelled"));
        emit Finished();
    }
    QDialog::done(result);
}

// Replaces everything shown. The rows come by value, so clearing rows_ cannot empty the argument,
// and the layout is set before PutRow since the cells depend on it. The chart is drawn once at the
// end and not for each row.
void TAccuracyDialog::ShowRows(std::vector<accuracy::TAccuracyRow> rows)
{
    rows_.clear();
    table_->setRowCount(0);
    SetColumns(accuracy::ShowsRounding(rows));
    for (const accuracy::TAccuracyRow& row : rows)
        PutRow(row);
    DrawChart();
}

void TAccuracyDialog::AddRow(const accuracy::TAccuracyRow& row)
{
    // A row queued before the dialog was closed can arrive after the earlier rows are back; it
    // must not be added to them.
    if (!running_)
        return;
    PutRow(row);
    DrawChart();
}

void TAccuracyDialog::changeEvent(QEvent* event)
{
    // A desktop that changes its theme: the chart in the new colours.
    if (event->type() == QEvent::PaletteChange && chart_ != nullptr)
        DrawChart();
    QDialog::changeEvent(event);
}

// Draws from rows_ alone, so it also serves an empty table and a change of theme. The theme goes
// on after the drawing and only to this plot, which leaves the saved picture without it.
void TAccuracyDialog::DrawChart()
{
    chart_->setMinimumHeight(ErrorProfileMinimumHeight(ErrorProfileBands(rows_)));
    DrawErrorProfiles(*chart_, rows_);
    ThemePlot(*chart_, palette());
}

void TAccuracyDialog::PutRow(const accuracy::TAccuracyRow& row)
{
    rows_.push_back(row);
    const int r = table_->rowCount();
    table_->insertRow(r);
    std::vector<std::string> cells = accuracy::AccuracyCells(row, roundingColumns_);
    if (roundingColumns_)
        cells.insert(cells.begin() + 2, accuracy::RoundingName(row.Rounding));
    // Inserting the mode at index 2 moves the later cells by one: the pattern is at 4 without it
    // and at 5 with it. The table takes ownership of each item.
    for (std::size_t c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(Text(cells[c]));
        // Names, the mode and the hex pattern to the left, numbers to the right.
        const bool left = roundingColumns_ ? c <= 2 || c == 5 : c <= 1 || c == 4;
        item->setTextAlignment(Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignRight));
        // A failed row in red, its message over any of its cells.
        if (row.Failed()) {
            item->setForeground(QColor(200, 0, 0));
            item->setToolTip(Text(row.Error));
        }
        table_->setItem(r, static_cast<int>(c), item);
    }
}

void TAccuracyDialog::ShowProgress()
{
    const std::uint64_t total = total_;
    const std::uint64_t done = std::min<std::uint64_t>(done_, total);
    // Multiplied before dividing, as done / total in whole numbers would be 0 until the very end:
    // 1000 of 4000 gives 250 of the bar's 1000. An empty run shows 0.
    progress_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    if (running_ && !cancel_) {
        const double seconds = elapsed_.elapsed() / 1000.0;
        QString text = QStringLiteral("Elapsed %1 s").arg(seconds, 0, 'f', 1);
        // Each argument is quick and the threads take a moment to get going:
        // the rate means something after half a second and a thousandth of
        // the work.
        const std::optional<double> left =
            done < total ? SecondsLeftAtPace(seconds, static_cast<double>(done), static_cast<double>(total),
                                             {.LeastSeconds = 0.5, .LeastShare = 0.001})
                         : std::nullopt;
        if (left)
            text += QStringLiteral(", ") + FromBytes(TimeLeftText(*left));
        status_->setText(text);
    }
}

// Reached through the last call the worker queues. An error keeps the rows measured so far, a
// complete run keeps all of its rows, and a cancel restores the earlier ones. Once done has closed
// the run, this changes nothing.
void TAccuracyDialog::RunEnded(bool complete, const QString& error)
{
    Join();
    if (!running_)
        return;
    running_ = false;
    timer_->stop();
    cancelButton_->setEnabled(false);
    SetChoosersEnabled(true);
    const QString seconds = QString::number(elapsed_.elapsed() / 1000.0, 'f', 1);
    if (!error.isEmpty()) {
        status_->setText(QStringLiteral("Stopped after %1 s: %2").arg(seconds, error));
    } else if (complete) {
        progress_->setValue(progress_->maximum());
        const int threads = options_.Threads > 0 ? options_.Threads : accuracy::UsableProcessorCount();
        QString text = QStringLiteral("Done in %1 s on %2 %3")
                           .arg(seconds)
                           .arg(threads)
                           .arg(threads == 1 ? QStringLiteral("thread") : QStringLiteral("threads"));
        const auto failed =
            std::count_if(rows_.begin(), rows_.end(), [](const accuracy::TAccuracyRow& row) { return row.Failed(); });
        if (failed > 0)
            text += QStringLiteral("; %1 %2 failed, in red, the message in the tooltip")
                        .arg(failed)
                        .arg(failed == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
        status_->setText(text);
    } else {
        // A cancelled run leaves what was there before it, not a part.
        ShowRows(std::move(previousRows_));
        status_->setText(QStringLiteral("Cancelled after %1 s").arg(seconds));
    }
    // Sent last, when the buttons, rows and status already show the end, so a slot may start the
    // next run.
    emit Finished();
}

// Blocks the GUI thread until the worker returns. The worker queues its calls without waiting for
// them to be handled, so this wait does not hold it up. Joining a thread twice is an error, hence
// the test.
void TAccuracyDialog::Join()
{
    if (worker_.joinable())
        worker_.join();
}

// The dialog is made at the first click and found again as a child of the window later, so its
// choices and rows outlast closing. routines is captured by reference and must live as long as the
// button can be clicked.
QToolButton* AddAccuracyToolButton(QWidget* panel, QWidget* window, const TRoutineRegistry& routines)
{
    QToolButton* button =
        AppendToolButton(panel, QStringLiteral("AccuracySpeedButton"), QStringLiteral("Accuracy"), AccuracyIcon());
    QObject::connect(button, &QToolButton::clicked, window, [window, &routines] {
        auto* dialog = window->findChild<TAccuracyDialog*>(QString(), Qt::FindDirectChildrenOnly);
        if (dialog == nullptr)
            dialog = new TAccuracyDialog(window, {}, routines);
        dialog->RefreshRows();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    return button;
}
