/*
 * Builds a small dialog of fixed size wholly in its constructor, placing each widget by pixel
 * coordinates instead of a layout. The icon and the three texts are children of the framed panel,
 * so their positions count from its corner, while the panel and the OK button count from the
 * dialog's. OK closes through accept, and the last step centres the dialog.
 */
#include "AboutUnit.h"

#include "SpeedButtonIcons.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    // A fixed dialog frame: no resizing, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(227, 213);
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    // The size is in pixels, not points, as the geometry is: the text keeps its fit whatever the
    // screen's DPI.
    dialogFont.setPixelSize(11);
    setFont(dialogFont);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(8, 8, 209, 161);
    // A lowered outer bevel around a raised inner one: the etched frame.
    panel->setFrameShape(QFrame::Box);
    panel->setFrameShadow(QFrame::Sunken);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(8, 8, 65, 57);
    // Scaling ignores the aspect ratio by default, so the picture is stretched to fill the label
    // exactly.
    icon->setPixmap(ProgramIconPixmap(32).scaled(65, 57));

    auto* product = new QLabel(QStringLiteral("Product Name: ArcCos Benchmark and Validation Tool"), panel);
    product->setObjectName(QStringLiteral("ProductName"));
    product->setGeometry(8, 80, 148, 26);
    product->setWordWrap(true);
    // Small enough that the name wraps over exactly two lines of the label.
    QFont productFont(dialogFont);
    productFont.setPixelSize(10);
    product->setFont(productFont);

    auto* maker = new QLabel(QStringLiteral("Made by the arccos-bench project"), panel);
    maker->setObjectName(QStringLiteral("MakerLabel"));
    maker->setGeometry(8, 112, 193, 16);
    auto* author = new QLabel(QStringLiteral("Written by the arccos-bench team"), panel);
    author->setObjectName(QStringLiteral("AuthorLabel"));
    author->setGeometry(8, 136, 193, 22);
    author->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(71, 180, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Without a primary screen the position is left as it is. The subtraction turns a centre into
    // a top left corner: an available area of 1920 by 1040 at the origin has its centre at (959,
    // 519), the dialog's is (113, 106), so it moves to (846, 413).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
