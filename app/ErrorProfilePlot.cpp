#include "ErrorProfilePlot.h"

#include "ProgramText.h"

#include "accuracy/AccuracyText.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using accuracy::TAccuracyRow;
using accuracy::TErrorProfile;

// Routines of one precision told apart by colour and by dashes, both: the
// colours are Okabe and Ito's, which readers with any common colour vision
// tell apart, and where two routines give the same line (RTL and QV, HRB
// and PLW mostly do) the dashes of the one drawn over the other let the
// first show through. Seven colours against five dashes: 35 rows before a
// pair repeats.
const QColor LineColors[] = {QColor(0x00, 0x72, 0xB2), QColor(0xE6, 0x9F, 0x00), QColor(0x00, 0x9E, 0x73),
                             QColor(0xCC, 0x79, 0xA7), QColor(0x00, 0x00, 0x00), QColor(0x56, 0xB4, 0xE9),
                             QColor(0xD5, 0x5E, 0x00)};
const Qt::PenStyle LineStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DashDotLine, Qt::DotLine, Qt::DashDotDotLine};

QPen LinePen(int index)
{
    QPen pen(LineColors[index % std::size(LineColors)]);
    pen.setWidthF(1.6);
    pen.setStyle(LineStyles[index % std::size(LineStyles)]);
    return pen;
}

QPen HalfUlpPen()
{
    QPen pen(QColor(90, 90, 90));
    pen.setStyle(Qt::DashDotLine);
    return pen;
}

// A logarithmic axis labelled at every first, second, third, ... decade,
// the smallest step at which no two labels meet on the axis's length as
// the last layout left it; the decades between carry unlabelled ticks.
class TSpacedLogTicker : public QCPAxisTickerLog {
public:
    explicit TSpacedLogTicker(QCPAxis* axis) : axis_(axis) { setLogBase(10); }

    // Whether the lengths of the layout just made ask for another step than
    // the ticks of this replot have (a plot drawn for the first time, or at
    // another size): then the next replot has the right one.
    bool StepIsStale() const { return DecadeStep(axis_->range(), widestExponent_) != step_; }

protected:
    QVector<double> createTickVector(double, const QCPRange& range) override
    {
        const int low = static_cast<int>(std::floor(std::log10(range.lower)));
        const int high = static_cast<int>(std::ceil(std::log10(range.upper)));
        widestExponent_ = std::max(std::abs(low), std::abs(high));
        step_ = DecadeStep(range, widestExponent_);
        // One step beyond each end, so that the unlabelled decades reach
        // the ends too; the caller drops the ticks outside the range.
        int first = low - step_;
        first -= ((first % step_) + step_) % step_;
        QVector<double> ticks;
        for (int decade = first; decade <= high + step_; decade += step_)
            ticks << std::pow(10.0, decade);
        return ticks;
    }

    QVector<double> createSubTickVector(int, const QVector<double>& ticks) override
    {
        QVector<double> subTicks;
        for (int i = 0; i + 1 < ticks.size(); ++i) {
            if (step_ == 1) {
                for (int m = 2; m <= 9; ++m)
                    subTicks << ticks[i] * m;
            } else {
                for (int d = 1; d < step_; ++d)
                    subTicks << ticks[i] * std::pow(10.0, d);
            }
        }
        return subTicks;
    }

private:
    int DecadeStep(const QCPRange& range, int widestExponent) const
    {
        const double decades = std::log10(range.upper / range.lower);
        const bool across = axis_->orientation() == Qt::Horizontal;
        const QRect rect = axis_->axisRect()->rect();
        const double length = across ? rect.width() : rect.height();
        const QFontMetrics metrics(axis_->tickLabelFont());
        // A label is drawn as 10 with its exponent raised and smaller: no
        // wider than its text ("1e-15"), which is taken, with a gap.
        const double label =
            across ? metrics.horizontalAdvance(QStringLiteral("1e-%1").arg(widestExponent, 2, 10, QLatin1Char('0'))) + 8
                   : 1.8 * metrics.height();
        // Before the first layout there is no length: about six labels.
        const double needed = length > 0 ? decades * label / length : decades / 6;
        const int steps[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 25, 50, 100};
        std::size_t i = 0;
        while (i + 1 < std::size(steps) && steps[i] < needed)
            ++i;
        // An axis of one label has no scale: two, if they have to be closer.
        while (i > 0 && LabelledDecades(range, steps[i]) < 2)
            --i;
        return steps[i];
    }

    static int LabelledDecades(const QCPRange& range, int step)
    {
        const int low = static_cast<int>(std::ceil(std::log10(range.lower) - 1e-9));
        const int high = static_cast<int>(std::floor(std::log10(range.upper) + 1e-9));
        int count = 0;
        for (int decade = low; decade <= high; ++decade)
            count += decade % step == 0 ? 1 : 0;
        return count;
    }

    QCPAxis* axis_;
    int step_ = 1;
    int widestExponent_ = 0;
};

// The legend's entry for the 0.5-ulp line (1 ulp in a directed mode), which
// is an item, not a graph.
class THalfUlpLegendItem : public QCPAbstractLegendItem {
public:
    THalfUlpLegendItem(QCPLegend* legend, bool directed) : QCPAbstractLegendItem(legend), directed_(directed) {}

protected:
    void draw(QCPPainter* painter) override
    {
        painter->setFont(mParentLegend->font());
        painter->setPen(mParentLegend->textColor());
        const QSize icon = mParentLegend->iconSize();
        const QRect text = TextRect(painter->fontMetrics());
        const int height = std::max(text.height(), icon.height());
        painter->drawText(mRect.x() + icon.width() + mParentLegend->iconTextPadding(), mRect.y(), text.width(), height,
                          Qt::TextDontClip, Text());
        const double y = mRect.y() + height / 2.0;
        painter->setPen(HalfUlpPen());
        painter->drawLine(QLineF(mRect.x(), y, mRect.x() + icon.width(), y));
    }

    QSize minimumOuterSizeHint() const override
    {
        const QSize icon = mParentLegend->iconSize();
        const QRect text = TextRect(QFontMetrics(mParentLegend->font()));
        return QSize(
            icon.width() + mParentLegend->iconTextPadding() + text.width() + mMargins.left() + mMargins.right(),
            std::max(text.height(), icon.height()) + mMargins.top() + mMargins.bottom());
    }

private:
    QString Text() const
    {
        return directed_ ? QStringLiteral("1 ulp: the most a result correctly rounded in the mode is off")
                         : QStringLiteral("0.5 ulp: the most a correctly rounded result is off");
    }
    bool directed_;
    QRect TextRect(const QFontMetrics& metrics) const
    {
        return metrics.boundingRect(0, 0, 0, mParentLegend->iconSize().height(), Qt::TextDontClip, Text());
    }
};

// The y range all panels of a band share: from the decade below the
// smallest error shown (no lower than 10^-3; an exact result, 0 ulps, is
// drawn on that floor) to the decade above the largest.
struct TYRange {
    // These defaults stand when a band has no positive finite error; exact results then lie at
    // 0.01.
    double Low = 1e-2;
    double High = 10;
};

// Zeros, infinities and the negative marks of empty bins are passed over. The 0.05 added to the
// logarithm leaves headroom: a largest error of 80 ends the axis at 100, but 95 gives 1.978 +
// 0.05, which rounds up to 3, so the axis ends at 1000.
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

// A logarithmic axis has no place for 0, so the clamp lifts it to the low end. Empty bins must be
// sorted out by the caller, since a negative value would land there too and pass for an exact
// result.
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
    QSharedPointer<TSpacedLogTicker> ticker(new TSpacedLogTicker(axis));
    axis->setTicker(ticker);
    // The ticks are made before the layout, from the lengths of the one
    // before: a replot whose layout changed them asks for one more, a few
    // times in a row at most, in case the labels' own margins keep moving
    // the lengths across a step. The connection goes with the axis.
    QCustomPlot* plot = axis->parentPlot();
    auto asked = std::make_shared<int>(0);
    QObject::connect(plot, &QCustomPlot::afterLayout, axis, [plot, ticker, asked] {
        if (!ticker->StepIsStale()) {
            *asked = 0;
        } else if (++*asked <= 3) {
            plot->replot(QCustomPlot::rpQueuedReplot);
        }
    });
    axis->setNumberFormat("eb");
    axis->setNumberPrecision(0);
}

// The 0.5 ulp a correctly rounded result never exceeds (1 ulp in a directed
// mode), across the panel.
void MarkHalfUlp(QCustomPlot& plot, QCPAxisRect* rect, double xLow, double xHigh, double bound)
{
    auto* line = new QCPItemLine(&plot);
    line->setClipAxisRect(rect);
    line->setClipToAxisRect(true);
    for (QCPItemPosition* end : {line->start, line->end}) {
        end->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        end->setAxisRect(rect);
    }
    line->start->setCoords(xLow, bound);
    line->end->setCoords(xHigh, bound);
    line->setPen(HalfUlpPen());
}

// As many entries in a line as the width takes, as wide as they are and as
// high as their lines: the panels take the rest.
void FitLegend(QCPLegend* legend, QCPLayoutGrid* row, int width)
{
    // The count is of the grid's cells; the last line's may be empty.
    std::vector<int> widths;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (const QCPAbstractLegendItem* item = legend->item(i))
            widths.push_back(item->minimumOuterSizeHint().width());
    const int room = width - legend->margins().left() - legend->margins().right();
    // The most entries a line that fit: each column as wide as its widest.
    int perLine = std::max<int>(1, static_cast<int>(widths.size()));
    for (; perLine > 1; --perLine) {
        int needed = legend->columnSpacing() * (perLine - 1);
        for (int column = 0; column < perLine; ++column) {
            int widest = 0;
            for (std::size_t i = static_cast<std::size_t>(column); i < widths.size(); i += perLine)
                widest = std::max(widest, widths[i]);
            needed += widest;
        }
        if (needed <= room)
            break;
    }
    if (perLine != legend->wrap()) {
        legend->setWrap(perLine);
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    }
    const QSize entries = legend->minimumOuterSizeHint();
    legend->setMaximumSize(entries.width(), QWIDGETSIZE_MAX);
    // The few pixels more keep the names' descenders (the underscores)
    // inside the row.
    row->setMaximumSize(QWIDGETSIZE_MAX, entries.height() + 4);
}

// mode: the band's rounding mode as its title names it, empty for a run to
// nearest alone.
void DrawBand(QCustomPlot& plot, int gridRow, TPrecision precision, const std::string& mode,
              const std::vector<const TAccuracyRow*>& rows)
{
    const int p = rows.front()->Profile.SignificandBits;
    const int side = accuracy::NearEndBinCount(p);
    const TYRange yRange = YRangeOf(rows);

    auto* title = new QCPTextElement(&plot,
                                     QStringLiteral("%1: largest error of the stored result in each argument bin")
                                         .arg(FromBytes(PrecisionWord(precision) + mode)),
                                     QFont(QStringLiteral("sans"), 10, QFont::Bold));
    plot.plotLayout()->addElement(3 * gridRow, 0, title);
    // The legend in a row of its own between the title and the panels:
    // over the data it would hide what matters most, the peaks at the ends.
    // Centred: as wide as its entries, between two spacers that share the
    // rest.
    auto* legendRow = new QCPLayoutGrid;
    plot.plotLayout()->addElement(3 * gridRow + 1, 0, legendRow);
    auto* legend = new QCPLegend;
    legendRow->addElement(0, 0, new QCPLayoutElement(&plot));
    legendRow->addElement(0, 1, legend);
    legendRow->addElement(0, 2, new QCPLayoutElement(&plot));
    auto* band = new QCPLayoutGrid;
    plot.plotLayout()->addElement(3 * gridRow + 2, 0, band);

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
    const bool directed = rows.front()->Rounding != accuracy::TRounding::Nearest;
    const double bound = directed ? 1.0 : 0.5;
    MarkHalfUlp(plot, nearMinus, nearest, 0.5, bound);
    MarkHalfUlp(plot, middle, -1, 1, bound);
    MarkHalfUlp(plot, nearPlus, nearest, 0.5, bound);
    legend->setLayer(QStringLiteral("legend"));
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::NoBrush);
    legend->setFont(QFont(QStringLiteral("sans"), 8));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setColumnSpacing(16);
    legend->setIconSize(40, 12);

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
    legend->addItem(new THalfUlpLegendItem(legend, directed));
    FitLegend(legend, legendRow, plot.viewport().width());
    // Fitted again whenever the plot is drawn at another width (a dialog
    // resized, a file of its own size).
    QObject::connect(&plot, &QCustomPlot::beforeReplot, legend,
                     [&plot, legend, legendRow] { FitLegend(legend, legendRow, plot.viewport().width()); });
}

// How a band's title says its mode: "to nearest", "down", "up", "toward zero".
std::string ModeWords(accuracy::TRounding mode)
{
    switch (mode) {
    case accuracy::TRounding::Nearest:
        return "to nearest";
    case accuracy::TRounding::Zero:
        return "toward zero";
    default:
        return accuracy::RoundingName(mode);
    }
}

// A band per precision, and where the run had a directed mode, per mode
// and precision: the modes in the order they come, each a row of bands.
template <class F>
void ForEachBand(const std::vector<TAccuracyRow>& rows, F&& f)
{
    const bool shown = accuracy::ShowsRounding(rows);
    std::vector<accuracy::TRounding> modes;
    for (const TAccuracyRow& row : rows)
        if (std::find(modes.begin(), modes.end(), row.Rounding) == modes.end())
            modes.push_back(row.Rounding);
    for (const accuracy::TRounding mode : modes)
        for (const TPrecisionEntry& entry : PrecisionTable) {
            const TPrecision precision = entry.Precision;
            std::vector<const TAccuracyRow*> band;
            for (const TAccuracyRow& row : rows)
                // A failed row has no profile to draw, whatever it holds.
                if (row.Precision == precision && row.Rounding == mode && !row.Failed() && !row.Profile.Empty())
                    band.push_back(&row);
            if (!band.empty())
                f(precision, shown ? std::string(", rounding ") + ModeWords(mode) : std::string(), band);
        }
}

}  // namespace

int ErrorProfileBands(const std::vector<TAccuracyRow>& rows)
{
    int bands = 0;
    ForEachBand(rows, [&](TPrecision, const std::string&, const std::vector<const TAccuracyRow*>&) { ++bands; });
    return bands;
}

QSize ErrorProfilePictureSize(int bands) { return QSize(1500, 40 + 420 * std::max(bands, 1)); }

int ErrorProfileMinimumHeight(int bands) { return std::max(300, 235 * bands); }

void DrawErrorProfiles(QCustomPlot& plot, const std::vector<TAccuracyRow>& rows)
{
    plot.clearItems();
    plot.clearGraphs();
    plot.plotLayout()->clear();
    // Each band has a legend of its own; the first would otherwise take in
    // every graph added after it.
    plot.setAutoAddPlottableToLegend(false);
    int band = 0;
    ForEachBand(rows,
                [&](TPrecision precision, const std::string& mode, const std::vector<const TAccuracyRow*>& bandRows) {
                    DrawBand(plot, band++, precision, mode, bandRows);
                });
    if (band == 0) {
        plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, QStringLiteral("No rows measured yet")));
    }
    plot.replot();
}
