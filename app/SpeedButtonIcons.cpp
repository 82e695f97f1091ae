/*
 * Makes the tool bar's small icons and the program's own icon, and adds tool buttons to the bar.
 * Most icon functions pass a theme name and a painting callback to Themed, which prefers the
 * desktop's icon and otherwise lets Drawn run the callback on a blank 16-pixel pixmap.
 * RoutinesIcon goes straight to Drawn. The program's icon is painted at several sizes and serves
 * as the fallback for the installed one.
 */
#include "SpeedButtonIcons.h"

#include "ProgramText.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QToolButton>

#include <functional>

namespace {

// The callback runs before Drawn returns, so it may capture the caller's locals by reference. It
// paints in pixel coordinates from 0 to 16.
QIcon Drawn(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // Painting has to end before the pixmap goes into the icon, so that the icon holds the
    // finished picture.
    painter.end();
    return QIcon(pixmap);
}

// Asks the theme first because fromTheme gives an empty icon for a name the theme lacks, which
// would leave the button blank.
QIcon Themed(const char* name, const std::function<void(QPainter&)>& draw)
{
    const QString themeName = FromBytes(name);
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return Drawn(draw);
}

// Leaves its grey pen and white brush set on the painter, so a caller sets its own again before it
// draws on.
void Page(QPainter& p, QRectF r)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

}  // namespace

QIcon SaveReportIcon()
{
    return Themed("document-save", [](QPainter& p) {
        // A floppy disk.
        p.setPen(QPen(QColor(20, 40, 90), 1));
        p.setBrush(QColor(50, 90, 170));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 2, 8, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
        p.setBrush(QColor(20, 40, 90));
        p.drawRect(QRectF(9, 10.5, 1.5, 3));
    });
}

QIcon PrintReportIcon()
{
    return Themed("document-print", [](QPainter& p) {
        // A printer with a sheet coming out.
        Page(p, QRectF(4.5, 1.5, 7, 5));
        p.setPen(QPen(QColor(50, 50, 50), 1));
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
        Page(p, QRectF(4.5, 10.5, 7, 4.5));
        p.setPen(QColor(0, 160, 0));
        p.drawPoint(QPointF(12.5, 8.5));
    });
}

QIcon CopyChartIcon()
{
    return Themed("edit-copy", [](QPainter& p) {
        // A page with a curve and a red arrow pointing off it.
        Page(p, QRectF(1.5, 1.5, 10, 13));
        p.setPen(QPen(QColor(200, 0, 0), 1));
        p.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(5, 7), QPointF(7, 9), QPointF(10, 4)}));
        p.setPen(QPen(QColor(220, 0, 0), 2));
        p.drawLine(QPointF(9, 12), QPointF(14.5, 12));
        p.setBrush(QColor(220, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(12, 9), QPointF(16, 12), QPointF(12, 15)}));
    });
}

QIcon AboutIcon()
{
    return Themed("help-about", [](QPainter& p) {
        // A question mark in a yellow disc.
        p.setPen(QPen(QColor(150, 110, 0), 1));
        p.setBrush(QColor(255, 215, 0));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        QFont font = p.font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(20, 20, 120));
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
    });
}

QIcon RoutinesIcon()
{
    return Drawn([](QPainter& p) {
        // A page of code, its lines indented as a sequence's are, and a
        // green plus for the routine it adds.
        Page(p, QRectF(1.5, 1.5, 10, 13));
        p.setPen(QPen(QColor(40, 60, 140), 1));
        const QLineF lines[] = {{3.5, 4.5, 9.5, 4.5}, {5.5, 7, 10, 7}, {5.5, 9.5, 8.5, 9.5}, {3.5, 12, 8.5, 12}};
        for (const QLineF& line : lines)
            p.drawLine(line);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 150, 0));
        p.drawRect(QRectF(11, 7, 2.5, 8.5));
        p.drawRect(QRectF(8, 10, 8.5, 2.5));
    });
}

QToolButton* AppendToolButton(QWidget* panel, const QString& objectName, const QString& tip, const QIcon& icon)
{
    int x = 16;
    int y = 8;
    QSize size(23, 22);
    // Finds the right-most direct child button and takes over its row and size as well. With the
    // last one at x = 208 the new one lands at 240; a panel without buttons gets the defaults, 16,
    // 8 and 23 by 22. Hidden buttons count too.
    for (QToolButton* other : panel->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (other->x() + 32 > x) {
            x = other->x() + 32;
            y = other->y();
            size = other->size();
        }
    }
    auto* button = new QToolButton(panel);
    button->setObjectName(objectName);
    button->setGeometry(QRect(QPoint(x, y), size));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::NoFocus);
    // A child made after its parent is already on screen stays hidden until it is shown.
    button->show();
    return button;
}

QColor IconInk(const QColor& onLight)
{
    const QPalette palette = QGuiApplication::palette();
    const QColor button = palette.color(QPalette::Button);
    // Lightness runs from 0 to 255, so 128 splits the range in half.
    return button.lightness() >= 128 ? onLight : palette.color(QPalette::ButtonText);
}

QIcon ProgramIcon()
{
    QIcon drawn;
    for (const int size : {16, 22, 32, 48, 64, 128})
        drawn.addPixmap(ProgramIconPixmap(size));
    const QString name = QGuiApplication::desktopFileName();
    // The drawn icon is the fallback: fromTheme returns it when the theme has nothing under the
    // entry's name.
    return name.isEmpty() ? drawn : QIcon::fromTheme(name, drawn);
}

QPixmap ProgramIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the picture is drawn in a 32-unit square, whatever the size: 64 pixels give a
    // scale of 2. The origin then moves to the centre before the turn, so the chip tilts about its
    // middle.
    p.scale(size / 32.0, size / 32.0);
    p.translate(16, 16);
    p.rotate(-20);
    p.setPen(QPen(QColor(150, 120, 0), 0.8));
    p.setBrush(QColor(255, 210, 0));
    for (int i = 0; i < 5; ++i) {
        // Gives -8, -4, 0, 4 and 8: five pins along each side, reaching from 10 to 14 units off
        // the centre, just outside the body's edge at 10.
        const double offset = -8 + i * 4;
        p.drawRect(QRectF(offset - 1, -14, 2, 4));
        p.drawRect(QRectF(offset - 1, 10, 2, 4));
        p.drawRect(QRectF(-14, offset - 1, 4, 2));
        p.drawRect(QRectF(10, offset - 1, 4, 2));
    }
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(45, 45, 55));
    p.drawRoundedRect(QRectF(-10, -10, 20, 20), 2, 2);
    p.setPen(QColor(200, 200, 200));
    p.drawEllipse(QPointF(-6, -6), 1.5, 1.5);
    return pixmap;
}
