#include "AccuracyDialog.h"

#include "BackgroundMeasurements.h"
#include "SpeedButtonIcons.h"

#include "accuracy/AccuracyText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// A target: rings and a centre dot.
QIcon AccuracyIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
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

TAccuracyDialog::TAccuracyDialog(QWidget* parent, accuracy::TAccuracyOptions options,
                                 const TRoutineRegistry& routines)
    : QDialog(parent), options_(options), routines_(routines)
{
    setWindowTitle(QStringLiteral("Accuracy"));
    setModal(false);

    const std::vector<std::string> columns = accuracy::AccuracyColumns();
    table_ = new QTableWidget(0, static_cast<int>(columns.size()), this);
    QStringList headers;
    for (const std::string& column : columns)
        headers << Text(column);
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every row of one line fits without scrolling (FitRows).
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    status_ = new QLabel(this);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    copyButton_ = new QPushButton(QStringLiteral("&Copy"), this);
    copyButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(copyButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    resize(1200, 0);
    FitRows();

    connect(cancelButton_, &QPushButton::clicked, this, &TAccuracyDialog::Cancel);
    connect(copyButton_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(TableText()); });
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TAccuracyDialog::ShowProgress);
}

TAccuracyDialog::~TAccuracyDialog()
{
    cancel_ = true;
    Join();
}

int TAccuracyDialog::ExpectedRows() const
{
    accuracy::TAccuracyOptions options = options_;
    options.Routines = running_ ? &measured_ : &routines_;
    return static_cast<int>(accuracy::AccuracyRowCount(options));
}

void TAccuracyDialog::FitRows()
{
    // The rows with the header, the progress bar and the buttons: six rows'
    // height and the layout's margins beside them.
    int height = (ExpectedRows() + 6) * (fontMetrics().height() + 6) + 60;
    if (const QScreen* place = screen())
        height = std::min(height, place->availableGeometry().height());
    if (height > this->height())
        resize(width(), height);
}

void TAccuracyDialog::Start()
{
    if (running_)
        return;
    Join();
    measured_ = routines_;
    options_.Routines = &measured_;
    FitRows();
    rows_.clear();
    table_->setRowCount(0);
    cancel_ = false;
    done_ = 0;
    total_ = accuracy::AccuracyArgumentCount(options_);
    running_ = true;
    progress_->setValue(0);
    cancelButton_->setEnabled(true);
    elapsed_.start();
    ShowProgress();
    timer_->start();

    // Rows and the end reach the dialog as queued calls, which Qt drops if
    // the dialog is gone; the destructor waits for the thread first anyway.
    // The window disables its timed commands while the thread runs, however it ends.
    worker_ = std::thread([this, measuring = BackgroundMeasurements().Hold(QStringLiteral(
                                     "the accuracy check runs on every processor"))] {
        accuracy::TAccuracyCallbacks callbacks;
        callbacks.Cancel = &cancel_;
        callbacks.Row = [this](const accuracy::TAccuracyRow& row) {
            QMetaObject::invokeMethod(this, [this, row] { AddRow(row); }, Qt::QueuedConnection);
        };
        callbacks.Progress = [this](const accuracy::TAccuracyProgress& progress) {
            done_ = progress.Done;
        };
        const std::size_t expected = accuracy::AccuracyRowCount(options_);
        bool complete = false;
        QString error;
        try {
            complete = accuracy::RunAccuracy(options_, callbacks).size() == expected;
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(this, [this, complete, error] { RunEnded(complete, error); },
                                  Qt::QueuedConnection);
    });
}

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
    return Text(accuracy::AccuracyTableText(rows_));
}

void TAccuracyDialog::done(int result)
{
    // Closed: the run stops, and nothing of it runs on.
    cancel_ = true;
    Join();
    if (running_) {
        running_ = false;
        timer_->stop();
        status_->setText(QStringLiteral("Cancelled"));
        emit Finished();
    }
    QDialog::done(result);
}

void TAccuracyDialog::AddRow(const accuracy::TAccuracyRow& row)
{
    if (!running_)
        return;
    rows_.push_back(row);
    const int r = table_->rowCount();
    table_->insertRow(r);
    const std::vector<std::string> cells = accuracy::AccuracyCells(row);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(Text(cells[c]));
        // Names and the hex pattern to the left, numbers to the right.
        const bool left = c <= 1 || c == 4;
        item->setTextAlignment(Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignRight));
        table_->setItem(r, static_cast<int>(c), item);
    }
}

void TAccuracyDialog::ShowProgress()
{
    const std::uint64_t total = total_;
    const std::uint64_t done = std::min<std::uint64_t>(done_, total);
    progress_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    if (running_ && !cancel_)
        status_->setText(QStringLiteral("Elapsed %1 s").arg(elapsed_.elapsed() / 1000.0, 0, 'f', 1));
}

void TAccuracyDialog::RunEnded(bool complete, const QString& error)
{
    Join();
    if (!running_)
        return;
    running_ = false;
    timer_->stop();
    cancelButton_->setEnabled(false);
    const QString seconds = QString::number(elapsed_.elapsed() / 1000.0, 'f', 1);
    if (!error.isEmpty()) {
        status_->setText(QStringLiteral("Stopped after %1 s: %2").arg(seconds, error));
    } else if (complete) {
        progress_->setValue(progress_->maximum());
        const int threads = options_.Threads > 0 ? options_.Threads : accuracy::UsableProcessorCount();
        status_->setText(QStringLiteral("Done in %1 s on %2 %3")
                             .arg(seconds)
                             .arg(threads)
                             .arg(threads == 1 ? QStringLiteral("thread") : QStringLiteral("threads")));
    } else {
        status_->setText(QStringLiteral("Cancelled after %1 s").arg(seconds));
    }
    emit Finished();
}

void TAccuracyDialog::Join()
{
    if (worker_.joinable())
        worker_.join();
}

QToolButton* AddAccuracyToolButton(QWidget* panel, QWidget* window, const TRoutineRegistry& routines)
{
    QToolButton* button =
        AppendToolButton(panel, QStringLiteral("AccuracySpeedButton"), QStringLiteral("Accuracy"), AccuracyIcon());
    QObject::connect(button, &QToolButton::clicked, window, [window, &routines] {
        auto* dialog = window->findChild<TAccuracyDialog*>(QString(), Qt::FindDirectChildrenOnly);
        if (dialog == nullptr)
            dialog = new TAccuracyDialog(window, {}, routines);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        dialog->Start();
    });
    return button;
}
