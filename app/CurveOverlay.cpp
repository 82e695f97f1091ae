#include "CurveOverlay.h"

#include <QPaintEvent>
#include <QPainter>
#include <qcustomplot.h>

#include <algorithm>

CurveOverlay::CurveOverlay(QCustomPlot* chart, QCPGraph* series) : QWidget(chart), chart_(chart), series_(series)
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
    RedrawImage();
    update();
}

void CurveOverlay::RedrawImage()
{
    FitToPlotArea();
    image_.fill(Qt::transparent);
    drawn_ = 0;
    const auto data = series_->data();
    if (!data->isEmpty()) {
        // Segment by segment, exactly as the points are added a few at a
        // time, so that both ways of drawing give the same pixels (a
        // polyline is rasterised differently at its joins and its last
        // point).
        QPainter painter(&image_);
        painter.setPen(series_->pen());
        QPointF from = ToPixel(data->constBegin()->key, data->constBegin()->value);
        for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
            const QPointF to = ToPixel(it->key, it->value);
            painter.drawLine(from, to);
            from = to;
        }
        last_ = from;
        drawn_ = data->size();
    }
}

void CurveOverlay::AppendNewPoints()
{
    const auto data = series_->data();
    if (data->size() < drawn_) {
        Redraw();
        return;
    }
    if (data->size() == drawn_)
        return;
    auto it = data->constBegin() + drawn_;
    QPointF from = drawn_ > 0 ? last_ : ToPixel(it->key, it->value);
    // The box around every segment's ends (a union of rectangles would drop
    // a segment of zero length, which still sets a pixel).
    qreal left = from.x(), right = from.x(), top = from.y(), bottom = from.y();
    {
        QPainter painter(&image_);
        painter.setPen(series_->pen());
        for (; it != data->constEnd(); ++it) {
            const QPointF to = ToPixel(it->key, it->value);
            painter.drawLine(from, to);
            left = std::min(left, to.x());
            right = std::max(right, to.x());
            top = std::min(top, to.y());
            bottom = std::max(bottom, to.y());
            from = to;
        }
    }
    last_ = from;
    drawn_ = data->size();
    update(QRectF(QPointF(left, top), QPointF(right, bottom)).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void CurveOverlay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r, image_, r);
}
