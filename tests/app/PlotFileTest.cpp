// Pictures as files, on the offscreen platform: the format chosen by the
// name, the bytes of each format, the file replaced as result files are;
// and the timing picture drawn from a benchmark report.
#include "BenchmarkPlot.h"
#include "PlotFile.h"

#include <QApplication>
#include <QFile>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <qcustomplot.h>

#include <cmath>
#include <optional>
#include <set>

// Tests of writing plots as picture files and of drawing a benchmark report as a plot. The file
// tests draw a small plot, save it into a temporary folder and judge the result by the bytes read
// back, or by what is left of the old file after a refusal. The picture tests build a report by
// hand with fixed times, so what the plot holds can be compared exactly with what went in. Qt Test
// passes the rows of a slot ending in _data to the slot of the same name. The type is registered
// here because a test column can carry it only as a known metatype.
Q_DECLARE_METATYPE(std::optional<TPlotFormat>)

namespace {

// A plot with something of every kind on it: axes, a curve, text.
void DrawSomething(QCustomPlot& plot)
{
    // The graph must be added before graph(0) is used, and the data set before the axes are fitted
    // to it: keys 0 to 3, values 1 to 4.
    plot.addGraph();
    plot.graph(0)->setData({0, 1, 2, 3}, {1, 4, 2, 3});
    plot.xAxis->setLabel(QStringLiteral("x"));
    plot.rescaleAxes();
    plot.replot();
}

QByteArray ReadAll(const QString& path)
{
    // A file that can't be opened reads as empty, so a caller's check for a prefix or for exact
    // contents fails instead of passing by accident.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One row of a report of one routine per precision: its repetitions'
// times per call in each mode.
TBenchmarkReport ReportOf(const std::vector<std::pair<TPrecision, std::vector<double>>>& rows, bool latencyToo)
{
    std::vector<TBenchmarkRow> benchmarkRows;
    std::vector<TItemResult> results;
    const int repetitions = static_cast<int>(rows.front().second.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        benchmarkRows.push_back(
            {"Row" + std::to_string(i), rows[i].first, [] {}, [](TBenchmarkMode, std::uint32_t) {}, {}});
        for (TBenchmarkMode mode : {TBenchmarkMode::Throughput, TBenchmarkMode::Latency}) {
            if (mode == TBenchmarkMode::Latency && !latencyToo)
                continue;
            TItemResult result;
            result.Item = {i, mode};
            result.Passes = 1;
            for (double ns : rows[i].second)
                // Latency a fixed 100 ns slower, so the panels differ.
                result.Repetitions.push_back({7, mode == TBenchmarkMode::Latency ? ns + 100 : ns, ns});
            results.push_back(result);
        }
    }
    return MakeBenchmarkReport(std::move(benchmarkRows), std::move(results), repetitions, 0.1, 1e9, {1e9});
}

}  // namespace

class PlotFileTest : public QObject {
    Q_OBJECT

private slots:
    void formatFollowsTheExtension_data();
    void formatFollowsTheExtension();
    void bytesAreOfTheFormat_data();
    void bytesAreOfTheFormat();
    void fileIsReplacedOrKeptWhole();
    void wrongNameIsRefusedBeforeAnything();
    void timingPictureHoldsEveryRepetitionAndBox();
    void timingPictureMarksAFailedRowAndDrawsNoneOfIt();
    void repetitionsSpreadAcrossTheLine();
};

void PlotFileTest::formatFollowsTheExtension_data()
{
    QTest::addColumn<QString>("name");
    // An empty optional is the expected answer for a name that has no usable format.
    QTest::addColumn<std::optional<TPlotFormat>>("format");
    QTest::newRow("png") << "timing.png" << std::optional(TPlotFormat::Png);
    QTest::newRow("PDF, upper case") << "timing.PDF" << std::optional(TPlotFormat::Pdf);
    QTest::newRow("Svg, mixed case, in a folder") << "out.d/timing.Svg" << std::optional(TPlotFormat::Svg);
    QTest::newRow("two dots, the last counts") << "timing.svg.png" << std::optional(TPlotFormat::Png);
    QTest::newRow("another format") << "timing.jpg" << std::optional<TPlotFormat>();
    QTest::newRow("the format as a longer word") << "timing.pngx" << std::optional<TPlotFormat>();
    QTest::newRow("no extension") << "timing" << std::optional<TPlotFormat>();
    QTest::newRow("a hidden file's name alone") << ".png" << std::optional<TPlotFormat>();
    // The dot belongs to the folder, so the extension must be looked for after the last slash.
    QTest::newRow("the folder's extension only") << "pictures.png/timing" << std::optional<TPlotFormat>();
    QTest::newRow("a dot at the end") << "timing.png." << std::optional<TPlotFormat>();
}

void PlotFileTest::formatFollowsTheExtension()
{
    QFETCH(QString, name);
    QFETCH(std::optional<TPlotFormat>, format);
    QCOMPARE(PlotFormatOf(name.toStdString()), format);
    // Ties the two functions together: a name gets an error text exactly when it gets no format.
    QCOMPARE(PlotNameError(name.toStdString()).empty(), format.has_value());
}

void PlotFileTest::bytesAreOfTheFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    // The signature contains CR LF and a lone LF, so a file written with newline translation would
    // not match it. The length is given as 8, the full signature.
    QTest::newRow("PNG") << "plot.png" << QByteArray("\x89PNG\r\n\x1a\n", 8);
    QTest::newRow("PDF") << "plot.pdf" << QByteArray("%PDF-");
    // Upper case here also checks that the name is kept as given, since the folder listing is
    // compared with it.
    QTest::newRow("SVG") << "plot.SVG" << QByteArray("<?xml");
}

void PlotFileTest::bytesAreOfTheFormat()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCustomPlot plot;
    DrawSomething(plot);
    const QString path = dir.filePath(name);
    std::string error;
    QVERIFY2(WritePlotFile(plot, path.toStdString(), 640, 400, error), error.c_str());
    const QByteArray bytes = ReadAll(path);
    QVERIFY2(bytes.startsWith(magic), bytes.left(16).toHex().constData());
    // Nothing left behind in the folder: the picture alone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});

    // These checks are case-sensitive and follow the rows' spelling; plot.SVG matches neither and
    // reaches the last branch.
    if (name.endsWith(QStringLiteral("png"))) {
        QImage image;
        QVERIFY(image.loadFromData(bytes, "PNG"));
        QCOMPARE(image.size(), QSize(640, 400));
    } else if (name.endsWith(QStringLiteral("pdf"))) {
        // The end marker of a PDF, which shows that the document was finished and not just begun.
        QVERIFY(bytes.contains("%%EOF"));
    } else {
        QXmlStreamReader xml(bytes);
        QString root;
        int texts = 0;
        // The first start element is the root. Reading also stops at a malformed spot, so hasError
        // must be asked after the loop to tell a full read from a broken one.
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                if (root.isEmpty())
                    root = xml.name().toString();
                texts += xml.name() == QLatin1String("text");
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(root, QStringLiteral("svg"));
        // The axes' numbers and label are text, not outlines.
        QVERIFY(texts > 3);
        // Well-formed XML need not be a usable SVG, so a real renderer loads it too; its view box
        // must equal the size asked for.
        QSvgRenderer renderer(bytes);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBox(), QRect(0, 0, 640, 400));
    }
}

void PlotFileTest::fileIsReplacedOrKeptWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCustomPlot plot;
    DrawSomething(plot);
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old picture");
    // Closed before the permissions change, so the old contents are on disk and no open handle is
    // left to the file.
    old.close();

    // A file no one may write is refused, for root too, and stays whole.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    std::string error;
    QVERIFY(!CanWritePlotFile(path.toStdString(), error));
    QVERIFY(!error.empty());
    // Cleared so that the text examined next comes from WritePlotFile and not from the check
    // before it.
    error.clear();
    QVERIFY(!WritePlotFile(plot, path.toStdString(), 320, 200, error));
    QVERIFY2(error.find("plot.png") != std::string::npos, error.c_str());
    QCOMPARE(ReadAll(path), QByteArray("old picture"));

    // Writable again: replaced, and the file keeps its mode.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(CanWritePlotFile(path.toStdString(), error));
    QVERIFY2(WritePlotFile(plot, path.toStdString(), 320, 200, error), error.c_str());
    QVERIFY(ReadAll(path).startsWith("\x89PNG"));
    // The mode set above is 0640, which has neither of these bits. A new file made with a common
    // default of 0644 would show ReadOther and fail here.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteGroup), QFile::Permissions());
}

void PlotFileTest::wrongNameIsRefusedBeforeAnything()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCustomPlot plot;
    DrawSomething(plot);
    const QString path = dir.filePath(QStringLiteral("plot.jpg"));
    std::string error;
    QVERIFY(!CanWritePlotFile(path.toStdString(), error));
    QVERIFY2(error.find(".png, .pdf or .svg") != std::string::npos, error.c_str());
    error.clear();
    QVERIFY(!WritePlotFile(plot, path.toStdString(), 320, 200, error));
    QVERIFY(!error.empty());
    // A refusal must not leave even an empty file under the name.
    QVERIFY(!QFile::exists(path));
}

void PlotFileTest::timingPictureHoldsEveryRepetitionAndBox()
{
    // Single and Extended only, in the report's order: the Double heading
    // must not be drawn. One repetition of the Extended row too short to time.
    TBenchmarkReport report =
        ReportOf({{TPrecision::Single, {10, 12, 11}}, {TPrecision::Extended, {30, 33, 31}}}, true);
    // Index 2 is the Extended row in Throughput, after the two Single results. Its 33 becomes NaN,
    // which leaves 11 of the 12 times to be drawn as points.
    report.Results[2].Repetitions[1].RealNsPerCall = NAN;

    QCustomPlot plot;
    DrawBenchmarkPlot(plot, report);
    // A panel per mode.
    QCOMPARE(plot.axisRects().size(), 2);

    // A multiset, so that equal times count separately and a missing or doubled point shows up.
    std::multiset<double> points, expectedPoints;
    std::set<std::pair<double, double>> boxes, expectedBoxes;
    for (std::size_t i = 0; i < report.Results.size(); ++i) {
        bool timed = true;
        for (const TRepetition& repetition : report.Results[i].Repetitions) {
            if (std::isfinite(repetition.RealNsPerCall))
                expectedPoints.insert(repetition.RealNsPerCall);
            timed = timed && std::isfinite(repetition.RealNsPerCall);
        }
        // One untimed repetition costs the result its box, while its other repetitions are still
        // expected as points.
        if (timed)
            expectedBoxes.insert({report.RealNs[i].Min, report.RealNs[i].Max});
    }
    // Three of the four results are fully timed. Checked first, so that the comparison below can't
    // pass on two empty sets.
    QCOMPARE(expectedBoxes.size(), std::size_t(3));
    for (int i = 0; i < plot.plottableCount(); ++i) {
        // A graph holds its times as keys, a box as values. The casts give null for another kind
        // of plottable, which sorts the two apart.
        if (auto* graph = qobject_cast<QCPGraph*>(plot.plottable(i))) {
            for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
                points.insert(it->key);
        } else if (auto* box = qobject_cast<QCPStatisticalBox*>(plot.plottable(i))) {
            for (auto it = box->data()->constBegin(); it != box->data()->constEnd(); ++it) {
                boxes.insert({it->minimum, it->maximum});
                // The box is min to max, the median inside it.
                QCOMPARE(it->lowerQuartile, it->minimum);
                QCOMPARE(it->upperQuartile, it->maximum);
                QVERIFY(it->median >= it->minimum && it->median <= it->maximum);
            }
        }
    }
    QCOMPARE(points, expectedPoints);
    QCOMPARE(boxes, expectedBoxes);

    QStringList headings;
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot.item(i)))
            headings << text->text();
    // The two headings come once per panel. The comparison covers every text item in the plot, so
    // a Double heading or any other stray text would fail it.
    QCOMPARE(headings, (QStringList{"Single", "Extended", "Single", "Extended"}));

    // Drawn again, the plot holds the new report alone.
    DrawBenchmarkPlot(plot, ReportOf({{TPrecision::Double, {5}}}, false));
    // One mode gives one panel, and one row with one time gives one point; anything more would be
    // left from the first drawing.
    QCOMPARE(plot.axisRects().size(), 1);
    int pointCount = 0;
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (auto* graph = qobject_cast<QCPGraph*>(plot.plottable(i)))
            pointCount += graph->dataCount();
    QCOMPARE(pointCount, 1);
}

// A failed row in one mode: "failed" on its line in that panel, none of its
// times drawn or stretching the axis, even times left in it (1000 ns here);
// its other mode and the other row as ever.
void PlotFileTest::timingPictureMarksAFailedRowAndDrawsNoneOfIt()
{
    TBenchmarkReport planted =
        ReportOf({{TPrecision::Single, {10, 12, 11}}, {TPrecision::Extended, {30, 33, 31}}}, true);
    // Results: Single throughput, Single latency, Extended throughput, Extended latency.
    planted.Results[1].Error = "its worker process died by signal 11";
    for (TRepetition& repetition : planted.Results[1].Repetitions)
        repetition.RealNsPerCall = 1000;
    const TBenchmarkReport report = MakeBenchmarkReport(planted.Rows, planted.Results, 3, 0.1, 1e9, {1e9});

    QCustomPlot plot;
    DrawBenchmarkPlot(plot, report);
    QCOMPARE(plot.axisRects().size(), 2);
    std::multiset<double> points;
    int boxes = 0;
    for (int i = 0; i < plot.plottableCount(); ++i) {
        if (auto* graph = qobject_cast<QCPGraph*>(plot.plottable(i))) {
            for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
                points.insert(it->key);
        } else if (auto* box = qobject_cast<QCPStatisticalBox*>(plot.plottable(i))) {
            boxes += box->dataCount();
        }
    }
    QCOMPARE(points, (std::multiset<double>{10, 12, 11, 30, 33, 31, 130, 133, 131}));
    QCOMPARE(boxes, 3);
    for (QCPAxisRect* rect : plot.axisRects())
        QCOMPARE(rect->axis(QCPAxis::atBottom)->range().upper, 133 * 1.06);

    // The mark in the latency panel, on the Single row's line (the first
    // after its heading).
    QStringList texts;
    for (int i = 0; i < plot.itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(plot.item(i));
        if (!text)
            continue;
        texts << text->text();
        if (text->text() == QStringLiteral("failed")) {
            QCOMPARE(text->clipAxisRect(), plot.axisRects().at(1));
            QCOMPARE(text->position->coords().y(), 1.0);
        }
    }
    QCOMPARE(texts, (QStringList{"Single", "Extended", "Single", "Extended", "failed"}));
}

void PlotFileTest::repetitionsSpreadAcrossTheLine()
{
    // The first repetition sits on the line itself, so a single one is not shifted.
    QCOMPARE(RepetitionOffset(0), 0.0);
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        const double offset = RepetitionOffset(i);
        QVERIFY2(offset >= -0.25 && offset < 0.25, qPrintable(QString::number(offset)));
        seen.insert(offset);
    }
    // Equal offsets would merge in the set, so a full size means that no two of the 1000
    // repetitions share a place.
    QCOMPARE(seen.size(), std::size_t(1000));
    // Any few repetitions are spread over the line, not bunched at a side.
    for (int count : {3, 5, 10}) {
        // Both start outside the range of offsets, on the wrong side, so the first offset replaces
        // them both. The spread must then exceed 0.3 of the 0.5 available.
        double low = 1, high = -1;
        for (int i = 0; i < count; ++i) {
            low = std::min(low, RepetitionOffset(i));
            high = std::max(high, RepetitionOffset(i));
        }
        QVERIFY2(high - low > 0.3, qPrintable(QString::number(count)));
    }
}

int main(int argc, char** argv)
{
    // QCustomPlot is a widget, so the application object must exist before any test makes one. The
    // result of qExec, nonzero when tests fail, becomes the exit code.
    QApplication application(argc, argv);
    PlotFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PlotFileTest.moc"
