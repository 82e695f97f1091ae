#pragma once
// Draws the chart's first line series over the plot area. A pass asks for a
// repaint after every point; redrawing the whole curve each time would make
// a 2,000-point pass quadratic, so the curve is kept in an image that grows
// by the segments to the points added since the last repaint, and only
// their pixels are repainted. When the axes change the image is drawn anew
// from the series.
#include <QImage>
#include <QWidget>

class QCustomPlot;
class QCPGraph;

class CurveOverlay : public QWidget {
    Q_OBJECT

public:
    CurveOverlay(QCustomPlot* chart, QCPGraph* series);

    // Points were added with the axes unchanged: draw the segments to them
    // and mark just those for the window's next paint.
    void AppendNewPoints();
    // The axes or the series changed as a whole: draw it all again, and
    // mark it for painting, or leave that to the chart, which paints this
    // child with it.
    void Redraw();
    void RedrawImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF ToPixel(double key, double value) const;
    void FitToPlotArea();

    QCustomPlot* chart_;
    QCPGraph* series_;
    QImage image_;
    QPointF last_;
    // How many of the series' points the image holds.
    int drawn_ = 0;
};
