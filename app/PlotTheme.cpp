/*
 * Recolours an already drawn plot in place for a dark palette and does nothing for a light one.
 * ThemePlot walks the plot in two parts: ThemeElement descends the layout tree for axes, titles
 * and legends, then two loops handle the plottables and the items, which are not layout elements.
 * Backgrounds and axes take palette colours outright, while titles, curves and labels pass through
 * ReadableOn, which changes a colour only if it is too dark.
 */
#include "PlotTheme.h"

#include <QPalette>

#include <qcustomplot.h>

#include <algorithm>

namespace {

// The pen comes by value, so its width, style and cosmetic flag survive and only the colour
// differs.
QPen Recoloured(QPen pen, const QColor& color)
{
    pen.setColor(color);
    return pen;
}

void ThemeElement(QCPLayoutElement* element, const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    if (auto* rect = qobject_cast<QCPAxisRect*>(element)) {
        rect->setBackground(base);
        for (QCPAxis* axis : rect->axes()) {
            axis->setBasePen(Recoloured(axis->basePen(), text));
            axis->setTickPen(Recoloured(axis->tickPen(), text));
            axis->setSubTickPen(Recoloured(axis->subTickPen(), text));
            axis->setTickLabelColor(text);
            axis->setLabelColor(text);
            const QColor grid = palette.color(QPalette::Mid);
            axis->grid()->setPen(Recoloured(axis->grid()->pen(), grid));
            axis->grid()->setSubGridPen(Recoloured(axis->grid()->subGridPen(), grid.darker(130)));
            axis->grid()->setZeroLinePen(Recoloured(axis->grid()->zeroLinePen(), grid));
        }
    } else if (auto* title = qobject_cast<QCPTextElement*>(element)) {
        title->setTextColor(ReadableOn(title->textColor(), base));
    } else if (auto* legend = qobject_cast<QCPLegend*>(element)) {
        QColor brush = base;
        // The legend keeps its own opacity, so a translucent one still lets the curves show
        // through.
        brush.setAlpha(legend->brush().color().alpha());
        legend->setBrush(brush);
        legend->setBorderPen(Recoloured(legend->borderPen(), text));
        legend->setTextColor(text);
    }
    // Not an else branch: a legend is itself a layout, so it is coloured above and its children
    // are visited here.
    if (auto* layout = qobject_cast<QCPLayout*>(element)) {
        for (int i = 0; i < layout->elementCount(); ++i)
            if (QCPLayoutElement* child = layout->elementAt(i))
                ThemeElement(child, palette);
    }
    // An axis rect's legends and texts sit in its inset layout.
    if (auto* rect = qobject_cast<QCPAxisRect*>(element))
        ThemeElement(rect->insetLayout(), palette);
}

}  // namespace

bool IsDarkPalette(const QPalette& palette)
{
    // Equal lightness counts as light, which leaves the chart as drawn.
    return palette.color(QPalette::Base).lightness() < palette.color(QPalette::Text).lightness();
}

QColor ReadableOn(const QColor& color, const QColor& base)
{
    // Well lighter than a dark background (110 of 255 apart); on a light
    // one the drawing's colours are meant for it.
    if (base.lightness() >= 128 || color.lightness() >= base.lightness() + 110)
        return color;
    QColor hsl = color.toHsl();
    // Raises lightness to 110 above the base: on a base of 30, a dark blue of 64 becomes 140, with
    // hue, saturation and alpha kept. The base is below 128 here, so the sum stays under 255.
    const int lightness = std::min(255, std::max(hsl.lightness(), base.lightness() + 110));
    return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, color.alpha());
}

void ThemePlot(QCustomPlot& plot, const QPalette& palette)
{
    if (!IsDarkPalette(palette))
        return;
    const QColor base = palette.color(QPalette::Base);
    plot.setBackground(base);
    ThemeElement(plot.plotLayout(), palette);
    for (int i = 0; i < plot.plottableCount(); ++i) {
        QCPAbstractPlottable* plottable = plot.plottable(i);
        plottable->setPen(Recoloured(plottable->pen(), ReadableOn(plottable->pen().color(), base)));
        // Curves without a fill stay unfilled; an existing fill keeps its pattern.
        if (plottable->brush().style() != Qt::NoBrush) {
            QBrush brush = plottable->brush();
            brush.setColor(ReadableOn(brush.color(), base));
            plottable->setBrush(brush);
        }
    }
    for (int i = 0; i < plot.itemCount(); ++i) {
        QCPAbstractItem* item = plot.item(i);
        if (auto* text = qobject_cast<QCPItemText*>(item)) {
            text->setColor(ReadableOn(text->color(), base));
            if (text->brush().style() != Qt::NoBrush) {
                QBrush brush = text->brush();
                // The box behind a label becomes the background colour at its old opacity, so the
                // lightened text stands out from it.
                QColor back = base;
                back.setAlpha(brush.color().alpha());
                brush.setColor(back);
                text->setBrush(brush);
            }
        } else if (auto* line = qobject_cast<QCPItemLine*>(item)) {
            line->setPen(Recoloured(line->pen(), ReadableOn(line->pen().color(), base)));
        } else if (auto* straight = qobject_cast<QCPItemStraightLine*>(item)) {
            straight->setPen(Recoloured(straight->pen(), ReadableOn(straight->pen().color(), base)));
        } else if (auto* rect = qobject_cast<QCPItemRect*>(item)) {
            rect->setPen(Recoloured(rect->pen(), ReadableOn(rect->pen().color(), base)));
        }
    }
    // The setters only store the new colours; this draws them.
    plot.replot();
}
