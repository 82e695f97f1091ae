/*
 * Gives dialogs their place and size, remembers both in the settings, and keeps the folders last
 * used there too. A TPlaceKeeper on the dialog restores the kept geometry at the first show, or
 * else asks PlaceBeside for a spot clear of the main window. ScrollingContent and
 * FitContentToScreen work as a pair, joined by the scroll area's object name. The settings file
 * and the question asked before a loss are shared by the whole program and can be replaced by
 * their setters, which act from the next use on.
 */
#include "DialogPlace.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Returned by reference so that SetDialogSettingsFile can assign through it; while it is empty,
// Settings() uses the user's own settings.
QString& SettingsFile()
{
    static QString fileName;
    return fileName;
}

// Opened anew for each access: the file name is looked up each time, and QSettings writes its
// pending changes when it is destroyed.
std::unique_ptr<QSettings> Settings()
{
    if (!SettingsFile().isEmpty())
        return std::make_unique<QSettings>(SettingsFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral(ARCCOS_APP_ID), QStringLiteral("arccos-bench"));
}

TLossQuestion& LossQuestion()
{
    static TLossQuestion question;
    return question;
}

bool AskInABox(QWidget* parent, const QString& text)
{
    const QString title = parent != nullptr ? parent->window()->windowTitle() : QString();
    // No is the default button and any answer but Yes counts as no, so a stray Enter does not
    // confirm the loss.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

// Lives on the dialog: places it at its first show and keeps its geometry
// at each hide.
class TPlaceKeeper : public QObject {
public:
    // As a child of the dialog the keeper is deleted with it, so nobody else has to hold it.
    TPlaceKeeper(QDialog* dialog, const QString& key, QSize size) : QObject(dialog), key_(key), size_(size)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast holds because the filter is installed on a dialog only, in the constructor.
        auto* dialog = static_cast<QDialog*>(watched);
        // Only the first show places the dialog; at later ones it stays where the user left it.
        if (event->type() == QEvent::Show && !placed_) {
            placed_ = true;
            Place(dialog);
        } else if (event->type() == QEvent::Hide && placed_) {
            Settings()->setValue(QStringLiteral("Dialogs/") + key_, dialog->saveGeometry());
        }
        // The event is only watched, and the dialog still handles it.
        return false;
    }

private:
    void Place(QDialog* dialog) const
    {
        const QByteArray kept = Settings()->value(QStringLiteral("Dialogs/") + key_).toByteArray();
        // restoreGeometry refuses data it cannot use, and the dialog is then placed as if nothing
        // had been kept.
        if (!kept.isEmpty() && dialog->restoreGeometry(kept))
            return;
        const QScreen* screen = dialog->screen();
        QWidget* main = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
        if (screen == nullptr)
            return;
        const QRect available = screen->availableGeometry();
        // With no main window to stand beside, only the size is set and the position is left to
        // the system.
        if (main == nullptr) {
            dialog->resize(size_.boundedTo(available.size()));
            return;
        }
        // The main window's tool bar is the top of its client area, 41
        // pixels as the form has it.
        const QRect frame = main->frameGeometry();
        const int toolBarBottom = main->mapToGlobal(QPoint(0, 41)).y();
        // The frame's decorations: what the window manager adds around the
        // client area.
        const QSize decoration = dialog->frameGeometry().size() - dialog->geometry().size();
        // PlaceBeside reckons with the whole frame and so does move, but resize takes the client
        // area. With 2 by 30 of decoration, a size of 400 by 300 is placed as 402 by 330 and
        // resized to 400 by 300.
        const QRect place = PlaceBeside(frame, toolBarBottom, size_ + decoration, available);
        dialog->resize(place.size() - decoration);
        dialog->move(place.topLeft());
    }

    QString key_;
    QSize size_;
    bool placed_ = false;
};

}  // namespace

// Tries the right of the main window, then the left, and last a place over it. All coordinates are
// global ones.
QRect PlaceBeside(const QRect& main, int toolBarBottom, QSize size, const QRect& available)
{
    // Must come before the clamps: a size larger than the screen would put their lower bound above
    // the upper one, which std::clamp does not allow.
    size = size.boundedTo(available.size());
    // QRect::bottom() is the last pixel inside, hence the + 1: on a screen of rows 0 to 1079, a
    // height of 300 allows a top of at most 780.
    const int top = std::clamp(main.top(), available.top(), available.bottom() + 1 - size.height());
    if (main.right() + 1 + size.width() <= available.right() + 1)
        return {QPoint(main.right() + 1, top), size};
    if (main.left() - size.width() >= available.left())
        return {QPoint(main.left() - size.width(), top), size};
    // Below the tool bar, in as much of the screen as is left there (a
    // tool bar near the screen's bottom leaves too little: then the top).
    int y = std::max(toolBarBottom + 1, available.top());
    // Asks for 200 pixels, or the dialog's height if that is less. With 1079 as the last row, a y
    // of 950 leaves 130, so a dialog 300 high starts at the screen's top.
    if (available.bottom() + 1 - y < std::min(size.height(), 200))
        y = available.top();
    const int x = std::clamp(main.left(), available.left(), available.right() + 1 - size.width());
    // The height gives way, not the width: a y of 700 on that screen leaves 380, so a dialog 500
    // high is cut to 380.
    return {QPoint(x, y), QSize(size.width(), std::min(size.height(), available.bottom() + 1 - y))};
}

// The dialog must not have a layout yet, as it gets one here; the caller fills the returned
// widget, which the scroll area owns.
QWidget* ScrollingContent(QDialog* dialog)
{
    auto* area = new QScrollArea(dialog);
    area->setObjectName(QStringLiteral("ContentScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    // The content grows with the dialog, and scroll bars appear once it would fall below its
    // minimum size.
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(area);
    content->setObjectName(QStringLiteral("Content"));
    area->setWidget(content);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    return content;
}

// Call it once the content is filled, since the hint is taken from it. An empty `available` stands
// for the dialog's own screen.
void FitContentToScreen(QDialog* dialog, const QRect& available)
{
    // A dialog without the area that ScrollingContent makes is left as it is.
    auto* area = dialog->findChild<QScrollArea*>(QStringLiteral("ContentScrollArea"), Qt::FindDirectChildrenOnly);
    if (area == nullptr || area->widget() == nullptr)
        return;
    QSize least = area->widget()->minimumSizeHint();
    QRect room = available;
    if (room.isEmpty() && dialog->screen() != nullptr)
        room = dialog->screen()->availableGeometry();
    // Three quarters of the height at most, so that a dialog fits below the
    // main window's tool bar too.
    if (!room.isEmpty())
        least = least.boundedTo(QSize(room.width(), room.height() * 3 / 4));
    // On a screen 1080 high the limit is 810, so content that needs 900 scrolls.
    dialog->setMinimumSize(least);
}

// To be called before the dialog's first show, with a key of its own: dialogs sharing a key would
// overwrite each other's geometry.
void KeepDialogPlace(QDialog* dialog, const QString& key, QSize size) { new TPlaceKeeper(dialog, key, size); }

void SetDialogSettingsFile(const QString& fileName) { SettingsFile() = fileName; }

QString KeptFolder(const QString& key, const QString& fallback)
{
    const QString folder = Settings()->value(QStringLiteral("Folders/") + key).toString();
    // A folder deleted or unmounted since then gives way to the fallback.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : fallback;
}

void KeepFolder(const QString& key, const QString& fileName)
{
    // An empty name, as Qt's file dialogs return on cancel, leaves the folder kept before.
    if (!fileName.isEmpty())
        Settings()->setValue(QStringLiteral("Folders/") + key, QFileInfo(fileName).absolutePath());
}

bool AskBeforeLoss(QWidget* parent, const QString& question)
{
    return LossQuestion() ? LossQuestion()(parent, question) : AskInABox(parent, question);
}

// An empty function brings back the message box.
void SetLossQuestion(TLossQuestion question) { LossQuestion() = std::move(question); }
