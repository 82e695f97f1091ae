#pragma once
// Draws the chart's first line series over the plot area, one segment per
// new point. A pass repaints after every point; redrawing the whole curve
// each time would make a 2,000-point pass quadratic, so the curve is kept in
// an image that grows by a segment, and only the segment's few pixels are
// repainted. When the axes change the image is drawn anew from the series.
#include <QImage>
#include <QWidget>

class QCustomPlot;
class QCPGraph;

class CurveOverlay : public QWidget {
    Q_OBJECT

public:
    CurveOverlay(QCustomPlot* chart, QCPGraph* series);

    // The series' last point was added with the axes unchanged: draw the
    // segment to it and repaint just that.
    void AppendLastPoint();
    // The axes or the series changed as a whole: draw it all again.
    void Redraw();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF ToPixel(double key, double value) const;
    void FitToPlotArea();

    QCustomPlot* chart_;
    QCPGraph* series_;
    QImage image_;
    QPointF last_;
    bool hasLast_ = false;
};
