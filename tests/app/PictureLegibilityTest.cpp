// The pictures read as they are meant to, at the files' size and at a
// dialog's: the error profiles' legend beside the data, never over it; no
// two tick labels of an axis meeting; the rows' lines and the precisions'
// points told apart by readers with any common colour vision, and by dash
// or shape besides.
#include "BenchmarkPlot.h"
#include "ErrorProfilePlot.h"

#include "accuracy/ErrorProfile.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <qcustomplot.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using accuracy::TAccuracyRow;

// Rows of one precision whose profiles lie at 0.5 ulp, with a peak of
// 10^5 ulps near +1 for every other one (as HRB and PLW have in Double).
std::vector<TAccuracyRow> ProfileRows(TPrecision precision, int bits, int count)
{
    std::vector<TAccuracyRow> rows;
    for (int i = 0; i < count; ++i) {
        TAccuracyRow row;
        row.Routine = "ArcCos_Row" + std::to_string(i) + "_IA32_1";
        row.Precision = precision;
        row.Profile.SignificandBits = bits;
        row.Profile.MaxUlps.assign(accuracy::ProfileBinCount(bits), 0.5L);
        if (i % 2 == 1)
            for (int b = 0; b < 40; ++b)
                row.Profile.MaxUlps[accuracy::LinearBinCount + 100 + b] = 1e5L;
        rows.push_back(row);
    }
    return rows;
}

std::vector<TAccuracyRow> ThreeBands()
{
    std::vector<TAccuracyRow> rows = ProfileRows(TPrecision::Single, 24, 5);
    for (const auto& [precision, bits] : {std::pair{TPrecision::Double, 53}, std::pair{TPrecision::Extended, 64}})
        for (TAccuracyRow& row : ProfileRows(precision, bits, 5))
            rows.push_back(row);
    return rows;
}

// Lays the plot out at a size as a file or a dialog has it; the second
// pass is the one whose ticks see the lengths of the first.
void LayOut(QCustomPlot& plot, const QSize& size)
{
    plot.setViewport(QRect(QPoint(0, 0), size));
    plot.replot(QCustomPlot::rpImmediateRefresh);
    plot.replot(QCustomPlot::rpImmediateRefresh);
}

// The space a tick label takes along its axis: QCustomPlot draws "1e-15"
// as 10 with a raised, smaller exponent, so the text's own width is about
// what the label needs and no less.
double LabelExtent(const QCPAxis* axis, const QString& label)
{
    const QFontMetrics metrics(axis->tickLabelFont());
    return axis->orientation() == Qt::Horizontal ? metrics.horizontalAdvance(label) : metrics.height();
}

// Every axis with labels: the gap between neighbouring labels' middles is
// at least half of each label's extent plus a few pixels.
void ExpectNoLabelsMeet(QCustomPlot& plot, const char* where)
{
    for (QCPAxisRect* rect : plot.axisRects())
        for (QCPAxis* axis : rect->axes()) {
            if (!axis->tickLabels() || !axis->visible())
                continue;
            const QVector<double> ticks = axis->tickVector();
            const QVector<QString> labels = axis->tickVectorLabels();
            for (int i = 0; i + 1 < ticks.size(); ++i) {
                const double gap = std::abs(axis->coordToPixel(ticks[i + 1]) - axis->coordToPixel(ticks[i]));
                const double needed = (LabelExtent(axis, labels[i]) + LabelExtent(axis, labels[i + 1])) / 2 + 4;
                QVERIFY2(gap >= needed, qPrintable(QStringLiteral("%1: labels %2 and %3 are %4 px apart, need %5")
                                                       .arg(QString::fromLatin1(where), labels[i], labels[i + 1])
                                                       .arg(gap)
                                                       .arg(needed)));
            }
            QVERIFY2(ticks.size() >= 2,
                     qPrintable(QStringLiteral("%1: %2 labels on an axis of %3 px from %4 to %5")
                                    .arg(QString::fromLatin1(where))
                                    .arg(ticks.size())
                                    .arg(axis->orientation() == Qt::Horizontal ? rect->width() : rect->height())
                                    .arg(axis->range().lower)
                                    .arg(axis->range().upper)));
        }
}

// CIELAB of an sRGB colour as a reader sees it whose cones of one kind are
// missing: Machado, Oliveira and Fernandes (2009), severity 1, applied to
// linear RGB.
using TMatrix = std::array<std::array<double, 3>, 3>;
const TMatrix Normal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const TMatrix Protanopia = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
const TMatrix Deuteranopia = {
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
const TMatrix Tritanopia = {
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

std::array<double, 3> SeenLab(const QColor& color, const TMatrix& vision)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double in[3] = {linear(color.redF()), linear(color.greenF()), linear(color.blueF())};
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(vision[i][0] * in[0] + vision[i][1] * in[1] + vision[i][2] * in[2], 0.0, 1.0);
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The least CIELAB distance between any two of the colours, over normal
// vision and the three dichromacies. 15 is plainly two colours on a white
// page; the earlier palettes had pairs at 5 and 7 for protanopes and
// deuteranopes (red against green).
double LeastDistance(const std::vector<QColor>& colors)
{
    double least = INFINITY;
    for (const TMatrix* vision : {&Normal, &Protanopia, &Deuteranopia, &Tritanopia})
        for (std::size_t i = 0; i < colors.size(); ++i)
            for (std::size_t j = i + 1; j < colors.size(); ++j) {
                const auto a = SeenLab(colors[i], *vision);
                const auto b = SeenLab(colors[j], *vision);
                least = std::min(least, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
            }
    return least;
}

constexpr double DistinctColors = 15;

// A report of one row per precision, throughput only.
TBenchmarkReport ThreePrecisions()
{
    std::vector<TBenchmarkRow> rows;
    std::vector<TItemResult> results;
    const TPrecision precisions[] = {TPrecision::Single, TPrecision::Double, TPrecision::Extended};
    for (std::size_t i = 0; i < 3; ++i) {
        rows.push_back({"Row" + std::to_string(i), precisions[i], [] {}, [](TBenchmarkMode, std::uint32_t) {}, {}});
        TItemResult result;
        result.Item = {i, TBenchmarkMode::Throughput};
        result.Passes = 1;
        for (double ns : {10.0, 11.0, 12.0, 13.0})
            result.Repetitions.push_back({7, ns + 10.0 * i, ns});
        results.push_back(result);
    }
    return MakeBenchmarkReport(std::move(rows), std::move(results), 4, 0.1, 1e9, {1e9});
}

}  // namespace

class PictureLegibilityTest : public QObject {
    Q_OBJECT

private slots:
    void legendIsBesideTheData_data();
    void legendIsBesideTheData();
    void tickLabelsDoNotMeet_data();
    void tickLabelsDoNotMeet();
    void rowsDifferInColourAndDash();
    void precisionsDifferInColourAndShape();
};

void PictureLegibilityTest::legendIsBesideTheData_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("the file") << ErrorProfilePictureSize(3);
    // The Accuracy dialog scrolls below this height rather than squeeze.
    QTest::newRow("a small dialog") << QSize(900, ErrorProfileMinimumHeight(3));
}

// Each band's legend names its rows and the 0.5-ulp line, and meets no
// panel; nothing else is written inside a panel (the 0.5-ulp label stood
// there, against the axis).
void PictureLegibilityTest::legendIsBesideTheData()
{
    QFETCH(QSize, size);
    QCustomPlot plot;
    DrawErrorProfiles(plot, ThreeBands());
    LayOut(plot, size);
    int legends = 0;
    for (QCPLayoutElement* element : plot.plotLayout()->elements(true)) {
        auto* legend = qobject_cast<QCPLegend*>(element);
        if (!legend)
            continue;
        ++legends;
        int entries = 0;
        for (int i = 0; i < legend->itemCount(); ++i)
            entries += legend->item(i) ? 1 : 0;
        QCOMPARE(entries, 6);
        // Whole, within the picture.
        QVERIFY(QRect(QPoint(0, 0), size).contains(legend->outerRect()));
        for (int i = 0; i < legend->itemCount(); ++i)
            if (QCPAbstractLegendItem* item = legend->item(i))
                QVERIFY2(item->outerRect().width() >= item->minimumOuterSizeHint().width(), "an entry cut short");
        for (QCPAxisRect* rect : plot.axisRects())
            QVERIFY2(!legend->outerRect().intersects(rect->rect()), "the legend lies over a panel");
    }
    QCOMPARE(legends, 3);
    QCOMPARE(plot.axisRects().size(), 9);
    for (int i = 0; i < plot.itemCount(); ++i)
        QVERIFY2(!qobject_cast<QCPItemText*>(plot.item(i)), "a text item inside a panel");
}

void PictureLegibilityTest::tickLabelsDoNotMeet_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("the file") << ErrorProfilePictureSize(3);
    QTest::newRow("a small dialog") << QSize(900, 700);
    QTest::newRow("a narrow dialog") << QSize(800, 900);
}

void PictureLegibilityTest::tickLabelsDoNotMeet()
{
    QFETCH(QSize, size);
    QCustomPlot plot;
    DrawErrorProfiles(plot, ThreeBands());
    LayOut(plot, size);
    ExpectNoLabelsMeet(plot, "error profiles");

    // Drawn once at another size first, as a dialog is resized.
    QCustomPlot resized;
    DrawErrorProfiles(resized, ThreeBands());
    LayOut(resized, ErrorProfilePictureSize(3));
    LayOut(resized, size);
    ExpectNoLabelsMeet(resized, "error profiles, resized");

    // As a dialog shows it: drawn once, at the widget's size, and left to
    // the event loop for what follows.
    QCustomPlot shown;
    shown.resize(size);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    DrawErrorProfiles(shown, ThreeBands());
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
    ExpectNoLabelsMeet(shown, "error profiles, shown");
}

// The lines of the first seven rows of a band: colours apart for every
// common colour vision, and no two of the first five (the four built-ins
// and the C library) with the same dashes, so that a line drawn over its
// twin lets the twin show. No two of 35 rows share both.
void PictureLegibilityTest::rowsDifferInColourAndDash()
{
    QCustomPlot plot;
    DrawErrorProfiles(plot, ProfileRows(TPrecision::Double, 53, 35));
    // Three graphs a row (middle, near -1, near +1), all with its pen.
    QCOMPARE(plot.graphCount(), 35 * 3);
    std::vector<QPen> pens;
    for (int row = 0; row < 35; ++row) {
        const QPen pen = plot.graph(3 * row)->pen();
        for (int panel = 1; panel < 3; ++panel)
            QCOMPARE(plot.graph(3 * row + panel)->pen(), pen);
        pens.push_back(pen);
    }
    std::vector<QColor> colors;
    for (int row = 0; row < 7; ++row)
        colors.push_back(pens[row].color());
    const double least = LeastDistance(colors);
    QVERIFY2(least >= DistinctColors, qPrintable(QStringLiteral("two colours %1 apart").arg(least)));
    std::set<Qt::PenStyle> styles;
    for (int row = 0; row < 5; ++row)
        styles.insert(pens[row].style());
    QCOMPARE(styles.size(), std::size_t(5));
    std::set<std::pair<QRgb, Qt::PenStyle>> looks;
    for (const QPen& pen : pens)
        looks.insert({pen.color().rgb(), pen.style()});
    QCOMPARE(looks.size(), pens.size());
}

void PictureLegibilityTest::precisionsDifferInColourAndShape()
{
    QCustomPlot plot;
    DrawBenchmarkPlot(plot, ThreePrecisions());
    std::vector<QColor> colors;
    std::set<QCPScatterStyle::ScatterShape> shapes;
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (auto* points = qobject_cast<QCPGraph*>(plot.plottable(i))) {
            colors.push_back(points->scatterStyle().brush().color());
            shapes.insert(points->scatterStyle().shape());
        }
    QCOMPARE(colors.size(), std::size_t(3));
    const double least = LeastDistance(colors);
    QVERIFY2(least >= DistinctColors, qPrintable(QStringLiteral("two colours %1 apart").arg(least)));
    QCOMPARE(shapes.size(), std::size_t(3));
}

QTEST_MAIN(PictureLegibilityTest)
#include "PictureLegibilityTest.moc"
