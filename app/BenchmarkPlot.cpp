/*
 * Draws a benchmark report as a picture, on a given plot or into the bytes of a file. A layout
 * computed once per drawing gives each heading and row a vertical position, which the panels
 * share; the picture's height comes from the same computation, so the two agree. The reporter at
 * the end only remembers the report it is handed and draws it when finished, so the report has to
 * be handed over first and stay alive until then.
 */
#include "BenchmarkPlot.h"

#include "PlotFile.h"
#include "ProgramText.h"

#include <QFont>
#include <QString>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// A precision told apart by colour and by the points' shape, both: the
// colours are three of Okabe and Ito's, which readers with any common
// colour vision tell apart (the blue, green and red before were two alike
// to many), and the shapes stand without the colours, in print too.
QColor PrecisionColor(TPrecision precision)
{
    switch (precision) {
    case TPrecision::Single:
        return QColor(0x00, 0x72, 0xB2);
    case TPrecision::Double:
        return QColor(0xD5, 0x5E, 0x00);
    case TPrecision::Extended:
        return QColor(0x00, 0x9E, 0x73);
    }
    // Reached only by a value that is none of the three precisions.
    return Qt::black;
}

QCPScatterStyle::ScatterShape PrecisionShape(TPrecision precision)
{
    switch (precision) {
    case TPrecision::Single:
        return QCPScatterStyle::ssDisc;
    case TPrecision::Double:
        return QCPScatterStyle::ssSquare;
    case TPrecision::Extended:
        return QCPScatterStyle::ssTriangle;
    }
    return QCPScatterStyle::ssDisc;
}

// The lines of the panels, top to bottom: a heading per precision, then
// its rows in the report's order; every panel has the same lines, so that
// a row is at the same height in each.
struct TPlotLines {
    struct THeading {
        TPrecision Precision;
        double Position;
    };
    std::vector<THeading> Headings;
    std::vector<double> RowPosition;  // by row of the report; NAN: not drawn
    // One line past the last row, 0 when nothing is drawn; both the axis range and the picture's
    // height are derived from it.
    double End = 0;
};

// Walks the rows once per precision, so rows of mixed precisions end up grouped. With two rows of
// one precision and one of the next, the first heading is at 0 and its rows at 1 and 2, the second
// heading at 3.4 after the gap, its row at 4.4, and End is 5.4.
TPlotLines PlotLines(const TBenchmarkReport& report)
{
    TPlotLines lines;
    // A row whose precision is not in the table keeps NAN, which later leaves out its name and its
    // data.
    lines.RowPosition.assign(report.Rows.size(), NAN);
    double position = 0;
    for (const TPrecisionEntry& entry : PrecisionTable) {
        const TPrecision precision = entry.Precision;
        bool heading = false;
        for (std::size_t row = 0; row < report.Rows.size(); ++row) {
            if (report.Rows[row].Precision != precision)
                continue;
            // The heading waits for the first matching row, so a precision without rows takes
            // neither a heading nor a gap.
            if (!heading) {
                if (!lines.Headings.empty())
                    position += 0.4;
                lines.Headings.push_back({precision, position});
                position += 1;
                heading = true;
            }
            lines.RowPosition[row] = position;
            position += 1;
        }
    }
    lines.End = position;
    return lines;
}

// The modes in the order the report measured them.
std::vector<TBenchmarkMode> ReportModes(const TBenchmarkReport& report)
{
    // Keeps the first appearance of each mode; results in the order A, B, A, B give the panels A,
    // B.
    std::vector<TBenchmarkMode> modes;
    for (const TItemResult& result : report.Results)
        if (std::find(modes.begin(), modes.end(), result.Item.Mode) == modes.end())
            modes.push_back(result.Item.Mode);
    return modes;
}

QFont PlotFont(double points, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A text at the left of the axis rect, on a row's line.
QCPItemText* TextOnLine(QCustomPlot& plot, QCPAxisRect* rect, QCPAxis* x, QCPAxis* y, double line)
{
    // The plot owns the item from its construction on, and clearItems deletes it.
    auto* text = new QCPItemText(&plot);
    text->setClipToAxisRect(true);
    text->setClipAxisRect(rect);
    text->position->setAxisRect(rect);
    text->position->setAxes(x, y);
    // Across, the position is a share of the panel's width, 0.01 being one percent from the left
    // whatever the time range; down, it is a plot coordinate, so the text sits on its row.
    text->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    text->position->setTypeY(QCPItemPosition::ptPlotCoords);
    text->position->setCoords(0.01, line);
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return text;
}

void StyleAxis(QCPAxis* axis)
{
    axis->setTickLabelFont(PlotFont(8));
    axis->setLabelFont(PlotFont(9));
    // In Qt a pen of width 0 is cosmetic: one pixel wide at any scale.
    axis->grid()->setPen(QPen(QColor(220, 220, 220), 0, Qt::SolidLine));
    axis->grid()->setSubGridVisible(false);
}

}  // namespace

// Takes the fractional part of the turn, centres it on zero and halves it. Index 0 gives 0, index
// 1 has turn 1.118 and gives about -0.191, index 2 has turn 1.736 and gives about 0.118.
double RepetitionOffset(int index)
{
    const double goldenStep = 0.6180339887498949;
    const double turn = 0.5 + index * goldenStep;
    return (turn - std::floor(turn) - 0.5) * 0.5;
}

QSize BenchmarkPlotSize(const TBenchmarkReport& report)
{
    const TPlotLines lines = PlotLines(report);
    // Each unit of position gets 20 on top of a fixed 110: one precision with three rows has End 4
    // and a height of 190.
    return QSize(1100, 110 + static_cast<int>(std::ceil(lines.End * 20)));
}

void DrawBenchmarkPlot(QCustomPlot& plot, const TBenchmarkReport& report)
{
    // Plottables and items go before the layout, since they refer to axes that are deleted with
    // it.
    plot.clearPlottables();
    plot.clearItems();
    plot.plotLayout()->clear();
    plot.setBackground(Qt::white);

    const TPlotLines lines = PlotLines(report);
    const std::vector<TBenchmarkMode> modes = ReportModes(report);

    auto* title = new QCPTextElement(
        &plot,
        QStringLiteral("Time per call, ns: each of %1 repetitions a point; median and min\u2013max a box")
            .arg(report.Repetitions),
        PlotFont(10, true));
    plot.plotLayout()->addElement(0, 0, title);
    auto* panels = new QCPLayoutGrid;
    plot.plotLayout()->addElement(1, 0, panels);

    // Taken over all modes, so that the panels share one time scale and can be compared by eye.
    // Failed results and times that are not finite do not count.
    double longest = 0;
    for (const TItemResult& result : report.Results)
        for (const TRepetition& repetition : result.Repetitions)
            if (!result.Failed() && std::isfinite(repetition.RealNsPerCall))
                longest = std::max(longest, repetition.RealNsPerCall);
    // Leaves 6 percent free at the right: a longest time of 50 ns gives a range to 53. With no
    // usable time the range is still not empty.
    const double right = longest > 0 ? longest * 1.06 : 1;

    // One ticker serves the left axis of each panel, and puts names only at row positions, not at
    // headings.
    QSharedPointer<QCPAxisTickerText> names(new QCPAxisTickerText);
    for (std::size_t row = 0; row < report.Rows.size(); ++row)
        if (!std::isnan(lines.RowPosition[row]))
            names->addTick(lines.RowPosition[row], FromBytes(report.Rows[row].Routine));

    auto* margins = new QCPMarginGroup(&plot);
    for (std::size_t column = 0; column < modes.size(); ++column) {
        const TBenchmarkMode mode = modes[column];
        auto* heading = new QCPTextElement(&plot, FromBytes(BenchmarkModeWord(mode)), PlotFont(9, true));
        panels->addElement(0, static_cast<int>(column), heading);
        auto* rect = new QCPAxisRect(&plot);
        panels->addElement(1, static_cast<int>(column), rect);
        // The shared group gives the panels equal margins, without which their lines would not be
        // level.
        rect->setMarginGroup(QCP::msAll, margins);

        QCPAxis* x = rect->axis(QCPAxis::atBottom);
        QCPAxis* y = rect->axis(QCPAxis::atLeft);
        StyleAxis(x);
        StyleAxis(y);
        x->setLabel(QStringLiteral("ns per call"));
        x->setRange(0, right);
        y->setTicker(names);
        // Positions count downwards from the top, so the axis is reversed.
        y->setRangeReversed(true);
        // The first heading is at 0 and the last row at End - 1, so this leaves 0.6 of a line free
        // at both ends: End 4 gives -0.6 to 3.6.
        y->setRange(-0.6, lines.End - 0.4);
        y->setTickLength(0, 3);
        y->setSubTicks(false);

        for (const TPlotLines::THeading& h : lines.Headings) {
            auto* text = TextOnLine(plot, rect, x, y, h.Position);
            text->setFont(PlotFont(9, true));
            text->setColor(PrecisionColor(h.Precision));
            text->setText(FromBytes(PrecisionWord(h.Precision)));
        }

        for (const TPrecisionEntry& entry : PrecisionTable) {
            const TPrecision precision = entry.Precision;
            const QColor color = PrecisionColor(precision);
            // The left axis is passed as the key axis, which lays the boxes on their sides along
            // the time axis. They are created before the points, and so are painted behind them.
            auto* boxes = new QCPStatisticalBox(y, x);
            QColor fill = color;
            fill.setAlpha(50);
            boxes->setBrush(fill);
            boxes->setPen(QPen(color, 1));
            boxes->setMedianPen(QPen(color.darker(130), 2.5));
            // The data sets the quartiles to the minimum and maximum as well, so whiskers would
            // have no length.
            boxes->setWhiskerPen(Qt::NoPen);
            boxes->setWhiskerBarPen(Qt::NoPen);
            boxes->setWidth(0.62);
            auto* points = new QCPGraph(x, y);
            points->setLineStyle(QCPGraph::lsNone);
            points->setScatterStyle(QCPScatterStyle(PrecisionShape(precision), color.darker(150), color, 5));
            bool any = false;
            for (std::size_t i = 0; i < report.Results.size(); ++i) {
                const TItemResult& result = report.Results[i];
                // NAN for a row without a line, which the next test skips.
                const double line = lines.RowPosition[result.Item.Row];
                if (result.Item.Mode != mode || report.Rows[result.Item.Row].Precision != precision || std::isnan(line))
                    continue;
                // A failed row has no times: the word on its line instead.
                if (result.Failed()) {
                    auto* text = TextOnLine(plot, rect, x, y, line);
                    text->setFont(PlotFont(8));
                    text->setColor(QColor(200, 0, 0));
                    text->setText(QStringLiteral("failed"));
                    continue;
                }
                // The statistics run parallel to the results, so both take the same index.
                const TSampleStatistics& s = report.RealNs[i];
                // A repetition too short to time has no figure, and the
                // row's median and range none either.
                if (std::all_of(result.Repetitions.begin(), result.Repetitions.end(),
                                [](const TRepetition& r) { return std::isfinite(r.RealNsPerCall); }))
                    boxes->addData(line, s.Min, s.Min, s.Median, s.Max, s.Max);
                // The offset follows the repetition's own number, so one that is left out does not
                // shift the points of the others.
                for (std::size_t r = 0; r < result.Repetitions.size(); ++r)
                    if (std::isfinite(result.Repetitions[r].RealNsPerCall))
                        points->addData(result.Repetitions[r].RealNsPerCall,
                                        line + RepetitionOffset(static_cast<int>(r)));
                any = true;
            }
            // Also true where each row of this precision failed in this mode: the word "failed" is
            // an item, not a plottable, and stays when the empty box and graph are removed.
            if (!any) {
                plot.removePlottable(boxes);
                plot.removePlottable(points);
            }
        }
    }
    plot.replot(QCustomPlot::rpImmediateRefresh);
}

namespace {

// Keeps a pointer to the report, not a copy: Finish draws what the report holds at that moment and
// dereferences the pointer without a test, so Rows must have been called before.
class TPlotReporter : public TBenchmarkReporter {
public:
    explicit TPlotReporter(const std::string& file) : file_(file) {}
    void Context(const TBenchmarkContext&) override {}
    void Rows(const TBenchmarkReport& report) override { report_ = &report; }
    std::string Finish() override
    {
        // The callback draws first and then returns the size the picture is to have; the bytes
        // that come back are the reporter's result.
        return DrawnPlotBytes(file_, [this](QCustomPlot& plot) {
            DrawBenchmarkPlot(plot, *report_);
            return BenchmarkPlotSize(*report_);
        });
    }

private:
    std::string file_;
    const TBenchmarkReport* report_ = nullptr;
};

}  // namespace

std::unique_ptr<TBenchmarkReporter> BenchmarkPlotReporter(const std::string& file)
{
    return std::make_unique<TPlotReporter>(file);
}
