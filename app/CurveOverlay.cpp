#include "CurveOverlay.h"

#include <QPaintEvent>
#include <QPainter>
#include <qcustomplot.h>

CurveOverlay::CurveOverlay(QCustomPlot* chart, QCPGraph* series)
    : QWidget(chart), chart_(chart), series_(series)
{
    setObjectName(QStringLiteral("Series1Overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The series itself is drawn here, not by the chart.
    series_->setVisible(false);
}

QPointF CurveOverlay::ToPixel(double key, double value) const
{
    return QPointF(series_->keyAxis()->coordToPixel(key), series_->valueAxis()->coordToPixel(value)) - pos();
}

void CurveOverlay::FitToPlotArea()
{
    const QRect area = chart_->axisRect()->rect();
    if (geometry() != area)
        setGeometry(area);
    if (image_.size() != area.size())
        image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
}

void CurveOverlay::Redraw()
{
    FitToPlotArea();
    image_.fill(Qt::transparent);
    hasLast_ = false;
    const auto data = series_->data();
    if (!data->isEmpty()) {
        // Segment by segment, exactly as the points were added one at a time,
        // so that both ways of drawing give the same pixels (a polyline is
        // rasterised differently at its joins and its last point).
        QPainter painter(&image_);
        painter.setPen(series_->pen());
        QPointF from = ToPixel(data->constBegin()->key, data->constBegin()->value);
        for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
            const QPointF to = ToPixel(it->key, it->value);
            painter.drawLine(from, to);
            from = to;
        }
        last_ = from;
        hasLast_ = true;
    }
    repaint();
}

void CurveOverlay::AppendLastPoint()
{
    const auto data = series_->data();
    if (data->isEmpty())
        return;
    const auto point = data->constEnd() - 1;
    const QPointF next = ToPixel(point->key, point->value);
    const QPointF from = hasLast_ ? last_ : next;
    {
        QPainter painter(&image_);
        painter.setPen(series_->pen());
        painter.drawLine(from, next);
    }
    last_ = next;
    hasLast_ = true;
    repaint(QRectF(from, next).normalized().toAlignedRect().adjusted(-2, -2, 2, 2));
}

void CurveOverlay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r, image_, r);
}
