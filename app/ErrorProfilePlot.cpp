#include "ErrorProfilePlot.h"

#include "ProgramText.h"

#include "accuracy/AccuracyText.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using accuracy::TAccuracyRow;
using accuracy::TErrorProfile;

// Routines of one precision told apart by colour, and where two give the
// same line (RTL and QV, HRB and PLW mostly do) by the dashes of the one
// drawn over the other.
const QColor LineColors[] = {QColor(31, 119, 180),  QColor(255, 127, 14), QColor(214, 39, 40),   QColor(44, 160, 44),
                             QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
                             QColor(188, 189, 34),  QColor(23, 190, 207)};
const Qt::PenStyle LineStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::SolidLine, Qt::DashLine, Qt::DotLine};

QPen LinePen(int index)
{
    QPen pen(LineColors[index % std::size(LineColors)]);
    pen.setWidthF(1.4);
    pen.setStyle(LineStyles[index % std::size(LineStyles)]);
    return pen;
}

// The y range all panels of a band share: from the decade below the
// smallest error shown (no lower than 10^-3; an exact result, 0 ulps, is
// drawn on that floor) to the decade above the largest.
struct TYRange {
    double Low = 1e-2;
    double High = 10;
};

TYRange YRangeOf(const std::vector<const TAccuracyRow*>& rows)
{
    double smallest = std::numeric_limits<double>::infinity(), largest = 0;
    for (const TAccuracyRow* row : rows)
        for (const long double v : row->Profile.MaxUlps) {
            const double value = static_cast<double>(v);
            if (value > 0 && std::isfinite(value)) {
                smallest = std::min(smallest, value);
                largest = std::max(largest, value);
            }
        }
    TYRange range;
    if (largest > 0) {
        range.Low = std::max(1e-3, std::pow(10.0, std::floor(std::log10(smallest))));
        range.High = std::max(10.0, std::pow(10.0, std::ceil(std::log10(largest) + 0.05)));
    }
    return range;
}

double Shown(long double value, const TYRange& range)
{
    // Infinite errors (a result that is no number) at the top.
    if (!std::isfinite(value))
        return range.High;
    return std::clamp(static_cast<double>(value), range.Low, range.High);
}

void SetLogAxis(QCPAxis* axis)
{
    axis->setScaleType(QCPAxis::stLogarithmic);
    QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
    ticker->setLogBase(10);
    ticker->setSubTickCount(8);
    axis->setTicker(ticker);
    axis->setNumberFormat("eb");
    axis->setNumberPrecision(0);
}

// The 0.5 ulp a correctly rounded result never exceeds, across the panel.
void MarkHalfUlp(QCustomPlot& plot, QCPAxisRect* rect, double xLow, double xHigh)
{
    auto* line = new QCPItemLine(&plot);
    line->setClipAxisRect(rect);
    line->setClipToAxisRect(true);
    for (QCPItemPosition* end : {line->start, line->end}) {
        end->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        end->setAxisRect(rect);
    }
    line->start->setCoords(xLow, 0.5);
    line->end->setCoords(xHigh, 0.5);
    QPen pen(QColor(90, 90, 90));
    pen.setStyle(Qt::DashDotLine);
    line->setPen(pen);
}

void DrawBand(QCustomPlot& plot, int gridRow, TPrecision precision, const std::vector<const TAccuracyRow*>& rows)
{
    const int p = rows.front()->Profile.SignificandBits;
    const int side = accuracy::NearEndBinCount(p);
    const TYRange yRange = YRangeOf(rows);

    auto* title = new QCPTextElement(&plot,
                                     QStringLiteral("%1: largest error of the stored result in each argument bin")
                                         .arg(FromBytes(PrecisionWord(precision))),
                                     QFont(QStringLiteral("sans"), 10, QFont::Bold));
    plot.plotLayout()->addElement(2 * gridRow, 0, title);
    auto* band = new QCPLayoutGrid;
    plot.plotLayout()->addElement(2 * gridRow + 1, 0, band);

    auto* nearMinus = new QCPAxisRect(&plot);
    auto* middle = new QCPAxisRect(&plot);
    auto* nearPlus = new QCPAxisRect(&plot);
    band->addElement(0, 0, nearMinus);
    band->addElement(0, 1, middle);
    band->addElement(0, 2, nearPlus);
    band->setColumnStretchFactors({1.0, 2.0, 1.0});
    band->setColumnSpacing(12);

    const double nearest = std::ldexp(1.0, -p);
    for (QCPAxisRect* rect : {nearMinus, middle, nearPlus}) {
        QCPAxis* y = rect->axis(QCPAxis::atLeft);
        SetLogAxis(y);
        y->setRange(yRange.Low, yRange.High);
        rect->setupFullAxesBox(true);
        SetLogAxis(rect->axis(QCPAxis::atRight));
        rect->axis(QCPAxis::atRight)->setRange(yRange.Low, yRange.High);
        rect->axis(QCPAxis::atRight)->setTickLabels(false);
        rect->axis(QCPAxis::atTop)->setTickLabels(false);
    }
    nearMinus->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("error (ulps)"));
    for (QCPAxisRect* rect : {nearMinus, nearPlus}) {
        QCPAxis* x = rect->axis(QCPAxis::atBottom);
        SetLogAxis(x);
        x->setRange(nearest, 0.5);
        SetLogAxis(rect->axis(QCPAxis::atTop));
        rect->axis(QCPAxis::atTop)->setRange(nearest, 0.5);
        rect->axis(QCPAxis::atTop)->setTickLabels(false);
    }
    // Towards the end the panel is next to: -1 at the left, +1 at the right.
    nearMinus->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("1 + x, near \u22121"));
    nearPlus->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("1 \u2212 x, near +1"));
    nearPlus->axis(QCPAxis::atBottom)->setRangeReversed(true);
    nearPlus->axis(QCPAxis::atTop)->setRangeReversed(true);
    middle->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("x"));
    middle->axis(QCPAxis::atBottom)->setRange(-1, 1);
    middle->axis(QCPAxis::atTop)->setRange(-1, 1);
    MarkHalfUlp(plot, nearMinus, nearest, 0.5);
    MarkHalfUlp(plot, middle, -1, 1);
    MarkHalfUlp(plot, nearPlus, nearest, 0.5);
    auto* half = new QCPItemText(&plot);
    half->setClipAxisRect(middle);
    half->position->setAxes(middle->axis(QCPAxis::atBottom), middle->axis(QCPAxis::atLeft));
    half->position->setAxisRect(middle);
    half->position->setCoords(-0.98, 0.5);
    half->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    half->setText(QStringLiteral("0.5 ulp"));
    half->setColor(QColor(90, 90, 90));

    auto* legend = new QCPLegend;
    middle->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignRight);
    legend->setLayer(QStringLiteral("legend"));
    legend->setBrush(QColor(255, 255, 255, 220));
    legend->setFont(QFont(QStringLiteral("sans"), 8));

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TErrorProfile& profile = rows[i]->Profile;
        const QPen pen = LinePen(static_cast<int>(i));
        QVector<double> xs, ys;
        for (int b = 0; b < accuracy::LinearBinCount; ++b)
            if (profile.MaxUlps[b] >= 0) {
                const accuracy::TBinEdges edges = accuracy::LinearBinEdges(b);
                xs << static_cast<double>((edges.Low + edges.High) / 2);
                ys << Shown(profile.MaxUlps[b], yRange);
            }
        QCPGraph* inX = plot.addGraph(middle->axis(QCPAxis::atBottom), middle->axis(QCPAxis::atLeft));
        inX->setData(xs, ys, true);
        inX->setPen(pen);
        inX->setName(FromBytes(rows[i]->Routine));
        legend->addItem(new QCPPlottableLegendItem(legend, inX));
        for (const bool plusOne : {false, true}) {
            QCPAxisRect* rect = plusOne ? nearPlus : nearMinus;
            const int first = accuracy::LinearBinCount + (plusOne ? 0 : side);
            QVector<double> ds, es;
            for (int j = 0; j < side; ++j)
                if (profile.MaxUlps[first + j] >= 0) {
                    const accuracy::TBinEdges d = accuracy::NearEndDistance(p, first + j);
                    // The bin's middle on the logarithmic axis.
                    ds << std::sqrt(static_cast<double>(d.Low) * static_cast<double>(d.High));
                    es << Shown(profile.MaxUlps[first + j], yRange);
                }
            QCPGraph* graph = plot.addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            graph->setData(ds, es, true);
            graph->setPen(pen);
        }
    }
}

template <class F>
void ForEachBand(const std::vector<TAccuracyRow>& rows, F&& f)
{
    for (const TPrecision precision : {TPrecision::Single, TPrecision::Double, TPrecision::Extended}) {
        std::vector<const TAccuracyRow*> band;
        for (const TAccuracyRow& row : rows)
            // A failed row has no profile to draw, whatever it holds.
            if (row.Precision == precision && !row.Failed() && !row.Profile.Empty())
                band.push_back(&row);
        if (!band.empty())
            f(precision, band);
    }
}

}  // namespace

int ErrorProfileBands(const std::vector<TAccuracyRow>& rows)
{
    int bands = 0;
    ForEachBand(rows, [&](TPrecision, const std::vector<const TAccuracyRow*>&) { ++bands; });
    return bands;
}

QSize ErrorProfilePictureSize(int bands) { return QSize(1500, 40 + 420 * std::max(bands, 1)); }

void DrawErrorProfiles(QCustomPlot& plot, const std::vector<TAccuracyRow>& rows)
{
    plot.clearItems();
    plot.clearGraphs();
    plot.plotLayout()->clear();
    // Each band has a legend of its own; the first would otherwise take in
    // every graph added after it.
    plot.setAutoAddPlottableToLegend(false);
    int band = 0;
    ForEachBand(rows, [&](TPrecision precision, const std::vector<const TAccuracyRow*>& bandRows) {
        DrawBand(plot, band++, precision, bandRows);
    });
    if (band == 0) {
        plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, QStringLiteral("No rows measured yet")));
    }
    plot.replot();
}
