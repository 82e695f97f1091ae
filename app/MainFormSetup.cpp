// What the form file cannot say about the window's controls: the fonts of
// the original dialog units, the edits' colours, the tool bar's icons, Enter
// on the push buttons, the tab order and the window's place on
// the screen.
#include "AccuracyDialog.h"
#include "MainUnit.h"
#include "MainView.h"
#include "ProgramText.h"
#include "RadioColumn.h"
#include "RadioGroup.h"
#include "RoutineGroups.h"
#include "SpeedButtonIcons.h"
#include "StatisticsDialog.h"
#include "ui_MainForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// Windows' info-tip colours, which every edit of the window starts with.
const QColor clInfoBk(255, 255, 225);
const QColor clInfoText(0, 0, 0);

// The window's face at the size of an 8-point dialog font. Bold set
// explicitly, so that children of the bold group boxes do not inherit the
// bold weight.
QFont WindowFont()
{
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    windowFont.setBold(false);
    return windowFont;
}

}  // namespace

void TMainForm::ShowRoutines()
{
    groups_->Show(routines_);
    LayOutRadioGroups();
    SetupTabOrder();
}

void TMainForm::LayOutRadioGroups()
{
    RadioGroup* groups[] = {ui->FunctionSelectionSingleRadioGroup, ui->FunctionSelectionDoubleRadioGroup,
                            ui->FunctionSelectionExtendedRadioGroup};
    std::array<int, 3> counts{};
    TRadioRows rows;
    for (int i = 0; i < 3; ++i)
        counts[i] = groups[i]->count();
    // The rows of the form's groups of four, and no narrower than an item.
    rows.Step = (formColumn_.Groups[0].height() - groups[0]->frameHeight()) / 4;
    for (RadioGroup* group : groups) {
        if (group->count() > 0) {
            rows.Least = group->button(0)->sizeHint().height();
            break;
        }
    }
    const TRadioColumn column = LayOutRadioColumn(formColumn_, counts, rows);
    for (int i = 0; i < 3; ++i)
        groups[i]->setGeometry(column.Groups[i]);
    ui->CloseBitBtn->setGeometry(column.Close);
    // A Close button moved below the column stays in view, as far above the
    // window's bottom as the form has it.
    const int margin = formHeight_ - formColumn_.Close.bottom() - 1;
    const int needed = column.Close.bottom() + 1 + margin;
    if (clientArea_)
        ui->centralwidget->setMinimumHeight(std::max(formHeight_, needed));
    else if (needed > height())
        resize(width(), needed);
}

void TMainForm::SetupControls()
{
    SetupFonts();
    SetupEdits();
    SetupToolBar();
    SetupPushButtons();
    // The chart is the view's, which shows what the commands report.
    view_ = std::make_unique<TMainView>(*ui, WindowFont());
    PlaceOnScreen();
    // The groups' rows are measured in the window's font, set above.
    ShowRoutines();
}

void TMainForm::SetupFonts()
{
    // The window's font, with the serif face for the two group titles and
    // the report heading.
    const QFont windowFont = WindowFont();
    setFont(windowFont);
    QFont titleFont(QStringLiteral("MS Serif"));
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    for (QWidget* titled : {static_cast<QWidget*>(ui->ValidationGroupBox), static_cast<QWidget*>(ui->BenchmarkGroupBox),
                            static_cast<QWidget*>(ui->Label1)}) {
        titled->setFont(titleFont);
    }
    // A group box passes its font on to its children; they keep the window's.
    for (QWidget* child : ui->ValidationGroupBox->findChildren<QWidget*>())
        child->setFont(windowFont);
    for (QWidget* child : ui->BenchmarkGroupBox->findChildren<QWidget*>())
        child->setFont(windowFont);
    QFont allFont(windowFont);
    allFont.setPixelSize(13);
    ui->ValidateAllButton->setFont(allFont);
    for (QLabel* label : {ui->ErrorLabel, ui->ResultLabel, ui->Label1, ui->ChartLeftAxisLabel})
        label->adjustSize();
}

void TMainForm::SetupEdits()
{
    // A 15-digit number in exponent form must fit the edit's width whole.
    QFont editFont(WindowFont());
    editFont.setPixelSize(10);
    for (QLineEdit* edit : {ui->MaxErrorEdit, ui->RuntimeEdit, ui->ResultEdit}) {
        edit->setFont(editFont);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, clInfoBk);
        palette.setColor(QPalette::Text, clInfoText);
        edit->setPalette(palette);
        edit->setAutoFillBackground(true);
    }
}

void TMainForm::SetupToolBar()
{
    ui->SaveSpeedButton->setIcon(SaveReportIcon());
    ui->PrintSpeedButton->setIcon(PrintReportIcon());
    ui->SpeedButton1->setIcon(CopyChartIcon());
    ui->AboutSpeedButton->setIcon(AboutIcon());
    for (QToolButton* button : {ui->SaveSpeedButton, ui->PrintSpeedButton, ui->SpeedButton1, ui->AboutSpeedButton}) {
        button->setIconSize(QSize(16, 16));
        button->setFocusPolicy(Qt::NoFocus);
    }
    ui->CloseBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    QToolButton* accuracyButton = AddAccuracyToolButton(ui->Panel1, this, routines_);
    routinesButton_ =
        AppendToolButton(ui->Panel1, QStringLiteral("RoutinesSpeedButton"), QStringLiteral("Routines"), RoutinesIcon());
    QToolButton* statisticsButton = AddStatisticsToolButton(ui->Panel1, this, routines_);

    // Each button's key, window-wide. The form's four keep the tips their
    // design gives them; the dialogs' buttons, which have no such design,
    // name theirs.
    const std::pair<QAbstractButton*, QKeySequence> keys[] = {
        {ui->SaveSpeedButton, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ui->PrintSpeedButton, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {ui->SpeedButton1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {ui->AboutSpeedButton, QKeySequence(Qt::Key_F1)},
        {ui->CloseBitBtn, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {routinesButton_, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {accuracyButton, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {statisticsButton, QKeySequence(Qt::CTRL | Qt::Key_T)},
    };
    for (const auto& [button, key] : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setObjectName(button->objectName() + QStringLiteral("Shortcut"));
        // As a click would: nothing while the button is disabled.
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    }
    for (QToolButton* button : {routinesButton_, accuracyButton, statisticsButton}) {
        const QKeySequence key = findChild<QShortcut*>(button->objectName() + QStringLiteral("Shortcut"))->key();
        button->setToolTip(
            QStringLiteral("%1 (%2)").arg(button->accessibleName(), key.toString(QKeySequence::NativeText)));
    }
    setWindowIcon(ProgramIcon());
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(windowIcon());
}

void TMainForm::SetupPushButtons()
{
    // Enter presses the focused push button, as in a dialog; outside a
    // dialog Qt gives that only to buttons marked auto-default.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(true);
}

void TMainForm::SetupTabOrder()
{
    // Every item of a radio group is in the chain; only the selected one
    // takes the tab (see RadioGroup).
    std::vector<QWidget*> order = {
        ui->BenchmarkAllButton,
        ui->RunSingleButton,
        ui->ResultEdit,
        ui->RunDoubleButton,
        ui->RunExtendedButton,
        ui->RuntimeEdit,
        ui->ValidateExtendedPrecisionButton,
        ui->MaxErrorEdit,
        ui->ValidateDoublePrecisionButton,
        ui->ValidateSinglePrecisionButton,
        ui->ValidateAllButton,
        ui->CloseBitBtn,
        ui->ReportRichEdit,
        ui->ErrorChart,
    };
    for (RadioGroup* group : {ui->FunctionSelectionSingleRadioGroup, ui->FunctionSelectionDoubleRadioGroup,
                              ui->FunctionSelectionExtendedRadioGroup}) {
        for (int i = 0; i < group->count(); ++i)
            order.push_back(group->button(i));
    }
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TMainForm::PlaceOnScreen()
{
    setMinimumSize(200, 150);
    resize(905, 562);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        FitScreen(screen->availableGeometry());
}

void TMainForm::FitScreen(const QRect& available)
{
    // The title bar and borders a window manager adds: as they are once the
    // window is shown, before that a title bar's height and a border's
    // width about it.
    QSize frame = frameGeometry().size() - size();
    if (frame.isNull() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        const int border = 4;
        frame = QSize(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    }
    const QSize client = clientArea_ ? ui->centralwidget->minimumSize() : size();
    const QSize room = available.size() - frame;
    if (client.width() <= room.width() && client.height() <= room.height()) {
        move(available.center() - rect().center());
        return;
    }
    // Too big for the screen (a small one, or a large scale factor): the
    // client area scrolls in a window that fits, its controls where the form
    // puts them.
    if (!clientArea_) {
        ui->centralwidget->setMinimumSize(client);
        QWidget* central = takeCentralWidget();
        clientArea_ = new QScrollArea(this);
        clientArea_->setObjectName(QStringLiteral("ClientScrollArea"));
        clientArea_->setFrameShape(QFrame::NoFrame);
        // Not a stop of its own in the form's tab order.
        clientArea_->setFocusPolicy(Qt::NoFocus);
        clientArea_->setWidgetResizable(true);
        clientArea_->setWidget(central);
        setCentralWidget(clientArea_);
        central->installEventFilter(this);
    }
    resize(client.boundedTo(room));
    move(available.topLeft());
}
