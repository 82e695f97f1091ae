/*
 * Draws a comparison as a chart with one graph per file, the rows down the left axis and their
 * figures along the bottom. The reporter only remembers the comparison it gets in Rows; the
 * drawing happens in Finish, through a callback that DrawnPlotBytes runs on a plot.
 * DrawComparePlot builds its layout from nothing, so it does not depend on what the plot held
 * before. Row r sits at coordinate r throughout: the names, the axis range and the points all rely
 * on it.
 */
#include "ComparePlot.h"

#include "ProgramText.h"

#include "compare/CompareTable.h"

#include <QFont>
#include <QString>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// Files told apart by colour and shape both (Okabe and Ito's colours), so
// that the picture reads in print too.
QColor FileColor(std::size_t file)
{
    static const QColor colors[] = {QColor(0x00, 0x72, 0xB2), QColor(0xD5, 0x5E, 0x00), QColor(0x00, 0x9E, 0x73),
                                    QColor(0xCC, 0x79, 0xA7), QColor(0xE6, 0x9F, 0x00), QColor(0x56, 0xB4, 0xE9),
                                    QColor(0x00, 0x00, 0x00)};
    // The index wraps round: file 7 gets colour 0 again. FileShape has seven entries too, so the
    // pairs of colour and shape differ for the first seven files.
    return colors[file % std::size(colors)];
}

QCPScatterStyle::ScatterShape FileShape(std::size_t file)
{
    static const QCPScatterStyle::ScatterShape shapes[] = {
        QCPScatterStyle::ssDisc,  QCPScatterStyle::ssSquare, QCPScatterStyle::ssTriangle, QCPScatterStyle::ssDiamond,
        QCPScatterStyle::ssCross, QCPScatterStyle::ssPlus,   QCPScatterStyle::ssStar};
    return shapes[file % std::size(shapes)];
}

QFont PlotFont(double points, bool bold = false)
{
    // Naming the family keeps the text independent of the application's default font; Qt
    // substitutes another where this one is not installed.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The row's figure in the file, or NAN where it has none to draw. A
// largest error of 0 (or below the axis) sits at the axis' left end.
double Figure(const compare::TComparison& comparison, const compare::TCompareCell& cell)
{
    // A null Row means the file lacks the row, so it has to be tested before Error is read.
    if (!cell.Row || !cell.Row->Error.empty())
        return NAN;
    if (comparison.Kind == compare::TFileKind::Benchmark)
        return cell.Row->Benchmark.Median;
    const std::string& text = cell.Row->Accuracy.MaxUlp;
    // strtod would turn "inf" into infinity, which the caller's isnan test lets through and which
    // would ruin the axis range.
    if (text == "inf" || text == "nan")
        return NAN;
    return std::strtod(text.c_str(), nullptr);
}

// The least value drawn on the ulp axis. A logarithm has no place for 0, so smaller figures are
// raised to this.
constexpr double LowestUlp = 0.01;

class TComparePlotReporter : public compare::TCompareReporter {
public:
    explicit TComparePlotReporter(const std::string& file) : file_(file) {}
    void Context(const compare::TCompareContext&) override {}
    // Only the address is kept: Rows has to come before Finish, and the comparison has to live
    // until Finish is done.
    void Rows(const compare::TComparison& comparison) override { comparison_ = &comparison; }
    std::string Finish() override
    {
        return DrawnPlotBytes(file_, [this](QCustomPlot& plot) {
            DrawComparePlot(plot, *comparison_);
            return ComparePlotSize(*comparison_);
        });
    }

private:
    std::string file_;
    const compare::TComparison* comparison_ = nullptr;
};

}  // namespace

QSize ComparePlotSize(const compare::TComparison& comparison)
{
    // A fixed 140 for what does not grow, and 22 for each row and each legend line: 10 rows of 2
    // files give 140 + 22 * 12 = 404.
    return QSize(1000, 140 + 22 * static_cast<int>(comparison.Rows.size() + comparison.Files.size()));
}

void DrawComparePlot(QCustomPlot& plot, const compare::TComparison& comparison)
{
    plot.clearPlottables();
    plot.clearItems();
    // This deletes the default axis rect and its axes, so everything below uses the axes of the
    // new rect.
    plot.plotLayout()->clear();
    plot.setBackground(Qt::white);

    const bool benchmark = comparison.Kind == compare::TFileKind::Benchmark;
    auto* title =
        new QCPTextElement(&plot,
                           benchmark ? QStringLiteral("Median time per call, ns, in each file")
                                     : QStringLiteral("Largest error of the stored result, ulps, in each file"),
                           PlotFont(10, true));
    plot.plotLayout()->addElement(0, 0, title);
    auto* rect = new QCPAxisRect(&plot);
    plot.plotLayout()->addElement(1, 0, rect);
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    for (QCPAxis* axis : {x, y}) {
        axis->setTickLabelFont(PlotFont(8));
        axis->setLabelFont(PlotFont(9));
        axis->grid()->setPen(QPen(QColor(220, 220, 220), 0, Qt::SolidLine));
    }

    QSharedPointer<QCPAxisTickerText> names(new QCPAxisTickerText);
    for (std::size_t r = 0; r < comparison.Rows.size(); ++r)
        names->addTick(static_cast<double>(r), FromBytes(compare::RowName(comparison.Rows[r].Key)));
    y->setTicker(names);
    // Reversed, so that row 0 is at the top and the rows read in the table's order.
    y->setRangeReversed(true);
    // Leaves 0.6 of a row free beyond the first and the last: 3 rows sit at 0 to 2 in a range of
    // -0.6 to 2.6.
    y->setRange(-0.6, static_cast<double>(comparison.Rows.size()) - 0.4);
    y->setSubTicks(false);

    // The legend in a row of its own below the chart: the layout's clearing
    // took the plot's own legend with the axis rect it sat in.
    auto* legend = new QCPLegend;
    plot.plotLayout()->addElement(2, 0, legend);
    // Nearly no stretch leaves the spare height to the chart; QCustomPlot wants a factor above 0.
    plot.plotLayout()->setRowStretchFactor(2, 0.001);
    legend->setLayer(QStringLiteral("legend"));
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::NoBrush);
    legend->setFont(PlotFont(8));

    // These starting values stay as they are when no point is drawn, and the ranges below test for
    // that.
    double lowest = INFINITY, highest = 0;
    for (std::size_t f = 0; f < comparison.Files.size(); ++f) {
        // The vertical axis is the key axis, so a point is added as (row, figure) though the
        // figure runs along the bottom.
        QCPGraph* graph = plot.addGraph(y, x);
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(FileShape(f), FileColor(f), FileColor(f), 8));
        graph->setName(FromBytes("[" + std::to_string(f + 1) + "] " + comparison.Files[f].Name));
        if (!legend->hasItemWithPlottable(graph))
            legend->addItem(new QCPPlottableLegendItem(legend, graph));
        for (std::size_t r = 0; r < comparison.Rows.size(); ++r) {
            // Cells is indexed like Files, so each row needs a cell for every file, if only one
            // with a null Row.
            double value = Figure(comparison, comparison.Rows[r].Cells[f]);
            if (std::isnan(value))
                continue;
            // Raised before the extremes are taken, so that a 0 reaches neither the graph nor the
            // logarithmic range.
            if (!benchmark)
                value = std::max(value, LowestUlp);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
            graph->addData(static_cast<double>(r), value);
        }
    }
    if (benchmark) {
        x->setLabel(QStringLiteral("ns per call"));
        // Starts at 0 so that distances show true proportions, with 6 % of room at the right: a
        // highest median of 50 gives 0 to 53.
        x->setRange(0, highest > 0 ? highest * 1.06 : 1);
    } else {
        x->setLabel(QStringLiteral("max ulp (logarithmic)"));
        x->setScaleType(QCPAxis::stLogarithmic);
        x->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
        // Room by a factor of 2 at both ends, even on a logarithmic axis: figures from 0.5 to 4
        // give 0.25 to 8. Without points the range is LowestUlp to 1.
        x->setRange(std::isfinite(lowest) ? lowest / 2 : LowestUlp, highest > 0 ? highest * 2 : 1);
    }
    plot.replot();
}

std::unique_ptr<compare::TCompareReporter> ComparePlotReporter(const std::string& file)
{
    return std::make_unique<TComparePlotReporter>(file);
}
