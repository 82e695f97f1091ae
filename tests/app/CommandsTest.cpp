// The commands of the main window driven through their buttons: the three
// validation passes, the floating-point error inside a pass, a benchmark
// run, and Benchmark All and Validate All with the logs they write, the
// routines of a registry given to the window included.
#include "ApplicationSetup.h"
#include "ChartAxes.h"
#include "CurveOverlay.h"
#include "DialogTesting.h"
#include "FormControls.h"
#include "MainUnit.h"
#include "RadioGroup.h"
#include "RoutinesDialog.h"

#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"
#include "platform/TextFile.h"
#include "sysinfo/SystemInfoSources.h"
#include "sysinfo/SystemInfoUnit.h"
#include "validation/Sweep.h"
#include "variants/ArcCosPLWUnit.h"
#include "variants/ArcCosUnit.h"
#include "variants/RoutineRegistry.h"
#include "variants/VariantTable.h"

#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <qcustomplot.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The lines of the panel as its document has them, also while one is being
// added (the panel counts it only after).
int DocumentLines(const QTextDocument* document) { return document->isEmpty() ? 0 : document->blockCount(); }

// Reachable only from here: a Double routine fed outside [-1, 1].
long double ArcCosOfFourX(double x) { return ArcCosQVDouble(4 * x); }

// The program's routines with the Double platform routine's code replaced,
// under its own name.
TRoutineRegistry WithDoublePlatformRoutine(TArcCosFunction<double> function)
{
    std::vector<TRoutine> routines = TRoutineRegistry().Routines();
    const auto platform = std::find_if(routines.begin(), routines.end(), [](const TRoutine& r) {
        return r.Precision() == TPrecision::Double && r.Name == ArcCosVariants[0].Name;
    });
    platform->Callable = X87Callable(function);
    return TRoutineRegistry(std::move(routines));
}

// The counters of the clock measurement, counted: a 1000-Hz counter that
// moves by one count per reading (or stands still at `stillAt`), and time
// stamps 586,400,000 apart, which make 2345.6 MHz over the window of 250
// counts. Reads of the counter on the thread that installed it are counted
// apart. With a pause per reading, the measurement lasts long beyond the
// passes, so that a header that did not wait for it would measure itself.
struct TCountedClock {
    std::chrono::microseconds pausePerRead{0};
    std::atomic<int> frequencyReads{0};
    std::atomic<int> counterReads{0};
    std::atomic<int> readsOnInstallingThread{0};
    std::atomic<int> timeStampReads{0};
    int stillAt = -1;
};

void InstallCountedClock(TCountedClock& clock)
{
    const std::thread::id installer = std::this_thread::get_id();
    sysinfosources::ResetCpuClock();
    sysinfosources::SetClockSource({
        [&clock](std::int64_t& frequency) {
            ++clock.frequencyReads;
            frequency = 1000;
            return true;
        },
        [&clock, installer](std::int64_t& counter) {
            if (std::this_thread::get_id() == installer)
                ++clock.readsOnInstallingThread;
            const int read = clock.counterReads++;
            if (clock.pausePerRead.count() > 0)
                std::this_thread::sleep_for(clock.pausePerRead);
            counter = 5000 + (clock.stillAt >= 0 ? std::min(read, clock.stillAt) : read);
            return true;
        },
        [&clock] { return std::int64_t(clock.timeStampReads++ == 0 ? 0 : 586400000); },
        // The counts above follow the warm-up and the quarter second.
        [] { return sysinfosources::TClockMethod::WarmedQuarterSecond; },
    });
}

QStringList LinesOf(IReportLines& report)
{
    QStringList lines;
    for (int i = 0; i < report.Count(); ++i)
        lines << QString::fromStdString(report.Line(i));
    return lines;
}

QStringList FileLines(const std::string& path)
{
    QStringList lines;
    for (const std::string& line : platform::LoadLines(path))
        lines << QString::fromStdString(line);
    return lines;
}

}  // namespace

class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void validationButtonRunsThreePasses();
    void curveDrawnPointByPointEqualsItsFullDrawing_data();
    void curveDrawnPointByPointEqualsItsFullDrawing();
    void pointsArePaintedAtTheFrameRate_data();
    void pointsArePaintedAtTheFrameRate();
    void pointsBeforeAnAxisChangeAreShownOnTheOldAxes();
    void reportPanelShowsEachLineOnOneRowAndTheNewest();
    void floatingPointErrorEndsThePassAndTheNextOneRuns();
    void runButtonTimesThePlatformRoutine();
    void validateAllWritesOneEntryPerCommand();
    void benchmarkAllRanksLogsAndLeavesPlw();
    void logThatCannotBeWrittenKeepsTheReport();
    void validateAllMeasuresTheClockBesideThePassesAndWaitsForIt();
    void failedPassStopsTheClockMeasurement();
    void validateAllRunsTheAddedRoutinesAfterTheBuiltIns();
    void benchmarkAllRanksAndLogsTheAddedRoutine();
    void closeEndsTheCommandBetweenRuns_data();
    void closeEndsTheCommandBetweenRuns();
    void routinesChangedDuringBenchmarkAllWaitForItsEnd();
    void clickDuringBenchmarkAllWaitsForItsEnd_data();
    void clickDuringBenchmarkAllWaitsForItsEnd();

private:
    std::unique_ptr<TDialogTesting> dialogs_;
    template <class W>
    W* control(const char* name)
    {
        return Control<W>(form_.get(), name);
    }
    QColor colorOf(const char* edit) { return control<QLineEdit>(edit)->palette().color(QPalette::Base); }
    void click(const char* button) { control<QPushButton>(button)->click(); }
    // A new window on these routines in place of the one init made.
    void showForm(TRoutineRegistry routines);

    std::unique_ptr<QTemporaryDir> workDir_;
    QString oldDir_;
    // The window keeps a reference to its routines: they outlive it.
    TRoutineRegistry routines_;
    std::unique_ptr<TMainForm> form_;
    QStringList errors_;
    // A test put counted clock sources in: the real ones and an unmeasured
    // clock come back after it.
    bool fakeClock_ = false;
};

void CommandsTest::init()
{
    dialogs_ = std::make_unique<TDialogTesting>();
    // The logs go to the working directory: give each test a fresh one.
    workDir_ = std::make_unique<QTemporaryDir>();
    oldDir_ = QDir::currentPath();
    QDir::setCurrent(workDir_->path());
    errors_.clear();
    TMainForm::SetErrorReporter([this](const QString& message) { errors_ << message; });
    showForm(TRoutineRegistry());
}

void CommandsTest::showForm(TRoutineRegistry routines)
{
    form_.reset();
    routines_ = std::move(routines);
    form_ = std::make_unique<TMainForm>(nullptr, routines_);
    form_->show();
    // Paints reach only a window that is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void CommandsTest::cleanup()
{
    form_.reset();
    dialogs_.reset();
    if (fakeClock_) {
        sysinfosources::RestoreSystemSources();
        sysinfosources::ResetCpuClock();
        fakeClock_ = false;
    }
    QDir::setCurrent(oldDir_);
    workDir_.reset();
}

void CommandsTest::validationButtonRunsThreePasses()
{
    click("ValidateExtendedPrecisionButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    const QStringList lines = LinesOf(form_->ReportLines());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("ArcCos_RTL_IA32_1\tExtended\tPassed\tMaxError : 0.000E+0000"));
    QVERIFY(lines[1].startsWith(QStringLiteral("ArcCos_RTL_IA32_1\tExtended\tPassed\tMaxError : ")));
    QCOMPARE(lines[2], QStringLiteral("ArcCos_RTL_IA32_1\tExtended\tPassed\tMaxError : 0.000E+0000"));
    // The chart shows the round trip, the edit the special points' verdict.
    QCOMPARE(control<QCustomPlot>("ErrorChart")->graph(0)->dataCount(), 1000);
    QCOMPARE(control<QLabel>("ChartLeftAxisLabel")->text(), QStringLiteral("Error*1E19"));
    QCOMPARE(colorOf("MaxErrorEdit"), QColor(0, 128, 0));
    QCOMPARE(control<QLineEdit>("MaxErrorEdit")->text(), QStringLiteral("0"));

    // The selected variant's name goes into the lines.
    control<RadioGroup>("FunctionSelectionSingleRadioGroup")->setItemIndex(2);
    click("ValidateSinglePrecisionButton");
    const QStringList more = LinesOf(form_->ReportLines());
    QCOMPARE(more.size(), 6);
    for (int i = 3; i < 6; ++i)
        QVERIFY2(more[i].startsWith(QStringLiteral("ArcCos_HRB_IA32_1\tSingle\tPassed\tMaxError : ")),
                 qPrintable(more[i]));
    QCOMPARE(control<QCustomPlot>("ErrorChart")->graph(0)->dataCount(), 1001);
}

// The clocks the window's repaints of points can be paced by.
enum class TClockKind { EveryReadAFrameLater, Frozen, Real };
Q_DECLARE_METATYPE(TClockKind)

namespace {

void SetClock(TMainForm& form, TClockKind kind)
{
    switch (kind) {
    case TClockKind::EveryReadAFrameLater:
        // Every repaint asked for is due.
        form.SetFrameClock([t = std::int64_t(0)]() mutable { return t += 1'000'000'000; });
        break;
    case TClockKind::Frozen:
        // None that may wait is ever due.
        form.SetFrameClock([] { return std::int64_t(0); });
        break;
    case TClockKind::Real:
        form.SetFrameClock(TFramePacer::SteadyNanoseconds);
        break;
    }
}

void AddClockRows()
{
    QTest::addColumn<TClockKind>("clock");
    QTest::newRow("every point due") << TClockKind::EveryReadAFrameLater;
    QTest::newRow("no point due") << TClockKind::Frozen;
    QTest::newRow("screen rate") << TClockKind::Real;
}

// Counts a widget's paints and notes what the chart held at each.
class TPaintLog : public QObject {
public:
    TPaintLog(QWidget* watched, const QCustomPlot* chart) : chart_(chart) { watched->installEventFilter(this); }
    std::vector<int> pointsAtPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            pointsAtPaint.push_back(chart_->graph(0)->dataCount());
        return false;
    }

private:
    const QCustomPlot* chart_;
};

}  // namespace

void CommandsTest::curveDrawnPointByPointEqualsItsFullDrawing_data() { AddClockRows(); }

void CommandsTest::curveDrawnPointByPointEqualsItsFullDrawing()
{
    // The chart adds the segments of the points since the last repaint and
    // redraws the whole curve only when its axes grow; however the repaints
    // fall, the result must be the picture a full drawing of the same
    // points gives.
    QFETCH(TClockKind, clock);
    SetClock(*form_, clock);
    auto* chart = control<QCustomPlot>("ErrorChart");
    for (const char* button : {"ValidateSinglePrecisionButton", "ValidateDoublePrecisionButton"}) {
        click(button);
        const QImage incremental = chart->grab().toImage();
        auto* curve = chart->findChild<CurveOverlay*>();
        QVERIFY(curve);
        curve->Redraw();
        const QImage full = chart->grab().toImage();
        QCOMPARE(incremental.size(), full.size());
        int red = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                red += full.pixelColor(x, y) == QColor(255, 0, 0);
        QVERIFY2(red > 500, qPrintable(QString::number(red)));
        int differ = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                differ += incremental.pixel(x, y) != full.pixel(x, y);
        QCOMPARE(differ, 0);
    }
}

void CommandsTest::pointsArePaintedAtTheFrameRate_data() { AddClockRows(); }

void CommandsTest::pointsArePaintedAtTheFrameRate()
{
    // A repaint after a point waits for the frame, but a pass's last point
    // is on the screen before its verdict line is appended.
    QFETCH(TClockKind, clock);
    SetClock(*form_, clock);
    auto* chart = control<QCustomPlot>("ErrorChart");
    auto* curve = chart->findChild<CurveOverlay*>();
    QVERIFY(curve);
    TPaintLog paints(curve, chart);
    std::vector<std::size_t> paintsBeforeLine;
    std::vector<int> pointsAtLine;
    auto* report = control<QPlainTextEdit>("ReportRichEdit");
    int blocks = -1;
    // A line after the first is a new block and then its text: noted once.
    connect(report->document(), &QTextDocument::contentsChange, this, [&] {
        if (report->document()->blockCount() == blocks)
            return;
        blocks = report->document()->blockCount();
        paintsBeforeLine.push_back(paints.pointsAtPaint.size());
        pointsAtLine.push_back(chart->graph(0)->dataCount());
    });
    click("ValidateDoublePrecisionButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));

    // Sweep and round trip: their lines come when the chart holds the whole
    // pass, and the last paint before each showed all of it.
    QVERIFY(paintsBeforeLine.size() >= 2);
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t painted = paintsBeforeLine[pass];
        QVERIFY(painted > 0);
        QCOMPARE(paints.pointsAtPaint[painted - 1], pointsAtLine[pass]);
    }
    QCOMPARE(pointsAtLine[0], 2000);
    QCOMPARE(pointsAtLine[1], 1000);
    if (clock == TClockKind::EveryReadAFrameLater) {
        // Each point painted in its turn: the paints of the sweep count up
        // through every number of points.
        std::vector<int> shown(paints.pointsAtPaint.begin(), paints.pointsAtPaint.begin() + paintsBeforeLine[0]);
        for (int n = 1; n <= 2000; ++n)
            QVERIFY2(std::find(shown.begin(), shown.end(), n) != shown.end(), qPrintable(QString::number(n)));
    }
    if (clock == TClockKind::Frozen) {
        // Nothing due: the sweep is shown cleared, then whole.
        const std::vector<int> shown(paints.pointsAtPaint.begin(), paints.pointsAtPaint.begin() + paintsBeforeLine[0]);
        QCOMPARE(shown.back(), 2000);
        for (std::size_t i = 0; i + 1 < shown.size(); ++i)
            QCOMPARE(shown[i], 0);
    }
}

void CommandsTest::pointsBeforeAnAxisChangeAreShownOnTheOldAxes()
{
    // A frame due once every hundred points, so that points wait between
    // frames and the axes grow while some do.
    auto* chart = control<QCustomPlot>("ErrorChart");
    auto* curve = chart->findChild<CurveOverlay*>();
    QVERIFY(curve);
    form_->SetFrameClock([chart] { return std::int64_t(chart->graph(0)->dataCount() / 100) * 1'000'000'000; });
    struct TShown {
        int points;
        QCPRange x, y;
    };
    std::vector<TShown> shown;
    struct TRecorder : QObject {
        QCustomPlot* chart;
        std::vector<TShown>* shown;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                shown->push_back({chart->graph(0)->dataCount(), chart->xAxis->range(), chart->yAxis->range()});
            return false;
        }
    } recorder;
    recorder.chart = chart;
    recorder.shown = &shown;
    curve->installEventFilter(&recorder);
    ValidateSweep<double>(*form_, form_->SelectedRoutine(TPrecision::Double));
    curve->removeEventFilter(&recorder);

    // Replayed over the pass's points: wherever the axes grow at a point
    // while the old ones are on the screen, the points before it were shown
    // on the old axes.
    const auto data = chart->graph(0)->data();
    QCOMPARE(data->size(), 2000);
    QCustomPlot scratch;
    TChartAxes axes;
    int checked = 0;
    for (int g = 0; g < data->size(); ++g) {
        const TChartAxes before = axes;
        const auto point = data->constBegin() + g;
        if (!axes.Add(point->key, point->value) || g == 0)
            continue;
        before.Apply(&scratch);
        const QCPRange x = scratch.xAxis->range(), y = scratch.yAxis->range();
        auto sameAxes = [&](const TShown& s) { return s.x == x && s.y == y; };
        if (std::none_of(shown.begin(), shown.end(), sameAxes))
            continue;
        ++checked;
        QVERIFY2(std::any_of(shown.begin(), shown.end(), [&](const TShown& s) { return sameAxes(s) && s.points == g; }),
                 qPrintable(QStringLiteral("the axes grow at point %1").arg(g)));
    }
    // The pass grows its axes where the old ones were shown.
    QVERIFY(checked > 0);
    // And the last paint shows the whole pass on the axes it ends with.
    axes.Apply(&scratch);
    QCOMPARE(shown.back().points, 2000);
    QCOMPARE(shown.back().x, scratch.xAxis->range());
    QCOMPARE(shown.back().y, scratch.yAxis->range());
}

void CommandsTest::reportPanelShowsEachLineOnOneRowAndTheNewest()
{
    auto* report = control<QPlainTextEdit>("ReportRichEdit");
    QVERIFY(!report->horizontalScrollBar()->isVisible());
    auto checkRows = [report](int lines) {
        QCOMPARE(report->document()->blockCount(), lines);
        auto* layout = qobject_cast<QPlainTextDocumentLayout*>(report->document()->documentLayout());
        QVERIFY(layout);
        for (QTextBlock block = report->document()->begin(); block.isValid(); block = block.next()) {
            layout->ensureBlockLayout(block);
            QVERIFY2(block.lineCount() == 1, qPrintable(block.text()));
        }
        // The newest line is in view, from its start.
        const QRect newest = report->cursorRect(QTextCursor(report->document()->lastBlock()));
        QVERIFY2(report->viewport()->rect().contains(newest),
                 qPrintable(QStringLiteral("%1,%2").arg(newest.x()).arg(newest.y())));
    };
    click("ValidateAllButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    checkRows(36);
    // A validation line is wider than the panel: it scrolls sideways instead,
    // shown once the window lays the panel out again.
    QVERIFY(report->horizontalScrollBar()->maximum() > 0);
    QTRY_VERIFY(report->horizontalScrollBar()->isVisible());
    QVERIFY(report->verticalScrollBar()->value() > 0);
    click("RunSingleButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    checkRows(37);
    QVERIFY(report->document()->lastBlock().text().startsWith(QStringLiteral("ArcCos_PLW_IA32_1\tSingle\t")));
}

void CommandsTest::floatingPointErrorEndsThePassAndTheNextOneRuns()
{
    showForm(WithDoublePlatformRoutine(ArcCosOfFourX));
    click("ValidateDoublePrecisionButton");
    QCOMPARE(errors_, QStringList{QStringLiteral("Invalid floating point operation")});
    QCOMPARE(form_->ReportLines().Count(), 0);
    QCOMPARE(colorOf("MaxErrorEdit"), QColor(0, 0, 255));
    QVERIFY(platform::DefaultControlWordInForce());

    // Another variant chosen, the next validation runs it and is whole.
    control<RadioGroup>("FunctionSelectionDoubleRadioGroup")->setItemIndex(1);
    click("ValidateDoublePrecisionButton");
    QCOMPARE(errors_.size(), 1);
    const QStringList lines = LinesOf(form_->ReportLines());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("ArcCos_QV_IA32_1\tDouble\tPassed\tMaxError : 2.214E-0016"));
    QCOMPARE(lines[2], QStringLiteral("ArcCos_QV_IA32_1\tDouble\tPassed\tMaxError : 2.145E-0016"));
    QCOMPARE(colorOf("MaxErrorEdit"), QColor(0, 128, 0));
}

void CommandsTest::runButtonTimesThePlatformRoutine()
{
    // Index 0 runs the platform routine.
    QCOMPARE(control<RadioGroup>("FunctionSelectionDoubleRadioGroup")->itemIndex(), 0);
    click("RunDoubleButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    const QStringList lines = LinesOf(form_->ReportLines());
    QCOMPARE(lines.size(), 1);
    const QString runtime = control<QLineEdit>("RuntimeEdit")->text();
    QCOMPARE(lines[0], QStringLiteral("ArcCos_RTL_IA32_1\tDouble\t") + runtime);
    bool isNumber = false;
    QVERIFY(runtime.toInt(&isNumber) > 0 && isNumber);
    QCOMPARE(colorOf("RuntimeEdit"), QColor(0, 255, 0));
    QVERIFY2(control<QLineEdit>("ResultEdit")->text().startsWith(QStringLiteral("1.32111")),
             qPrintable(control<QLineEdit>("ResultEdit")->text()));
}

void CommandsTest::validateAllWritesOneEntryPerCommand()
{
    const std::string log = form_->validationFileName();
    QVERIFY(!platform::FileExists(log));

    click("ValidateAllButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    const QStringList report = LinesOf(form_->ReportLines());
    QCOMPARE(report.size(), 36);
    QStringList first = FileLines(log);
    QCOMPARE(first.size(), 39);
    const QRegularExpression header1(QStringLiteral(
        R"(^\[\S.* \S.*\] Running "commands_tests" validation version 1\.7\.1 with compiler settings: "R- Q- O\+"\.$)"));
    QVERIFY2(header1.match(first[0]).hasMatch(), qPrintable(first[0]));
    const QRegularExpression header2(QStringLiteral(R"(^OS: ".*"\. CPU :".*, \d+\.\d MHz.* / \S.*"\.$)"));
    QVERIFY2(header2.match(first[1]).hasMatch(), qPrintable(first[1]));
    QCOMPARE(first.mid(2, 36), report);
    QCOMPARE(first[38], QString());
    // Single first, every variant in item order, three lines each.
    QVERIFY(report[0].startsWith(QStringLiteral("ArcCos_RTL_IA32_1\tSingle\t")));
    QVERIFY(report[35].startsWith(QStringLiteral("ArcCos_PLW_IA32_1\tExtended\t")));
    for (const char* group : {"FunctionSelectionSingleRadioGroup", "FunctionSelectionDoubleRadioGroup",
                              "FunctionSelectionExtendedRadioGroup"}) {
        QCOMPARE(control<RadioGroup>(group)->itemIndex(), 3);
    }

    // A per-precision button leaves the log alone.
    click("ValidateSinglePrecisionButton");
    QCOMPARE(FileLines(log), first);

    click("ValidateAllButton");
    const QStringList second = FileLines(log);
    QCOMPARE(second.mid(0, 39), first);
    QCOMPARE(second.size(), 39 + 2 + 36 + 3 + 36 + 1);
    QCOMPARE(second.mid(41, 75), LinesOf(form_->ReportLines()));
}

void CommandsTest::benchmarkAllRanksLogsAndLeavesPlw()
{
    click("BenchmarkAllButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    QCOMPARE(control<QPushButton>("BenchmarkAllButton")->text(), QStringLiteral("Benchmark All"));
    for (const char* group : {"FunctionSelectionSingleRadioGroup", "FunctionSelectionDoubleRadioGroup",
                              "FunctionSelectionExtendedRadioGroup"}) {
        QCOMPARE(control<RadioGroup>(group)->itemIndex(), 3);
    }
    QVERIFY(form_->SelectedRoutine(TPrecision::Single).X87<float>() == ArcCosPLWSingle);
    QVERIFY(form_->SelectedRoutine(TPrecision::Double).X87<double>() == ArcCosPLWDouble);
    QVERIFY(form_->SelectedRoutine(TPrecision::Extended).X87<long double>() == ArcCosPLWExtended);

    // Twelve lines: Extended, Double, Single blocks, fastest first in each.
    const QStringList report = LinesOf(form_->ReportLines());
    QCOMPARE(report.size(), 12);
    const char* words[] = {"Extended", "Double", "Single"};
    for (int block = 0; block < 3; ++block) {
        int previous = -1;
        QStringList names;
        for (int i = block * 4; i < block * 4 + 4; ++i) {
            const QStringList fields = report[i].split(u'\t');
            QCOMPARE(fields.size(), 3);
            QCOMPARE(fields[1], QString::fromLatin1(words[block]));
            QVERIFY(fields[2].toInt() >= previous);
            previous = fields[2].toInt();
            names << fields[0];
        }
        names.sort();
        QCOMPARE(names,
                 (QStringList{"ArcCos_HRB_IA32_1", "ArcCos_PLW_IA32_1", "ArcCos_QV_IA32_1", "ArcCos_RTL_IA32_1"}));
    }
    const QStringList benchmarkLog = FileLines(form_->benchmarkFileName());
    QCOMPARE(benchmarkLog.size(), 15);
    QVERIFY(benchmarkLog[0].contains(QStringLiteral("\" benchmark version ")));
    QCOMPARE(benchmarkLog.mid(2, 12), report);

    // The validation log of this directory then holds one entry, with the
    // benchmark lines in it and nothing of the benchmark log.
    click("ValidateAllButton");
    const QStringList validationLog = FileLines(form_->validationFileName());
    QCOMPARE(validationLog.size(), 2 + 12 + 36 + 1);
    QVERIFY(validationLog[0].contains(QStringLiteral("\" validation version ")));
    QCOMPARE(validationLog.mid(2, 48), LinesOf(form_->ReportLines()));
    QCOMPARE(FileLines(form_->benchmarkFileName()), benchmarkLog);
}

void CommandsTest::logThatCannotBeWrittenKeepsTheReport()
{
    // A directory where the log should be: the save fails, the error shows,
    // the panel keeps every line.
    QVERIFY(QDir().mkdir(QString::fromStdString(form_->validationFileName())));
    click("ValidateAllButton");
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_[0].contains(QString::fromStdString(form_->validationFileName())), qPrintable(errors_[0]));
    QCOMPARE(form_->ReportLines().Count(), 36);
    QVERIFY(QFileInfo(QString::fromStdString(form_->validationFileName())).isDir());
}

// The clock is measured on a thread of its own while the passes run, once,
// and the header waits for it: its line is the one the CPU description gives
// afterwards, with the measured figure, as when the header measured it. The
// measurement is made to last about 1.5 s, longer than the passes.
void CommandsTest::validateAllMeasuresTheClockBesideThePassesAndWaitsForIt()
{
    TCountedClock clock;
    clock.pausePerRead = std::chrono::milliseconds(2);
    InstallCountedClock(clock);
    fakeClock_ = true;
    click("ValidateAllButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    QCOMPARE(sysinfosources::RunningClockMeasurements(), 0);
    QCOMPARE(clock.frequencyReads.load(), 1);
    QCOMPARE(clock.counterReads.load(), 752);
    QCOMPARE(clock.readsOnInstallingThread.load(), 0);
    QCOMPARE(clock.timeStampReads.load(), 2);

    const QStringList log = FileLines(form_->validationFileName());
    QCOMPARE(log.size(), 39);
    const std::string line2 =
        "OS: \"" + GetOSNameText() + "\". CPU :\"" + GetCpuDescriptionText() + " / " + GetCpuFeatureText() + "\".";
    QCOMPARE(log[1], QString::fromStdString(line2));
    QVERIFY2(log[1].contains(QStringLiteral(", 2345.6 MHz")), qPrintable(log[1]));
}

// A pass that fails ends Validate All before the header: the measurement,
// here one that could never end by itself, is stopped and waited for, so no
// thread outlives the command, and nothing is measured.
void CommandsTest::failedPassStopsTheClockMeasurement()
{
    showForm(WithDoublePlatformRoutine(ArcCosOfFourX));
    TCountedClock clock;
    clock.stillAt = 100;
    InstallCountedClock(clock);
    fakeClock_ = true;
    click("ValidateAllButton");
    QCOMPARE(errors_, QStringList{QStringLiteral("Invalid floating point operation")});
    QCOMPARE(sysinfosources::RunningClockMeasurements(), 0);
    QVERIFY(clock.counterReads.load() > 0);
    QVERIFY(!CpuClockMeasured);
    QVERIFY(!platform::FileExists(form_->validationFileName()));
}

void CommandsTest::validateAllRunsTheAddedRoutinesAfterTheBuiltIns()
{
    // QV's Double code under a name of its own, as a routine from outside.
    TRoutineRegistry routines;
    routines.Add({"ArcCos_QV_outside", TRoutineKind::Sequence, "qv.s", X87Callable(ArcCosQVDouble), nullptr});
    showForm(std::move(routines));

    // The groups list the built-ins of the registry given, then the routine
    // added to their precision.
    const struct {
        TPrecision precision;
        const char* group;
    } groups[] = {{TPrecision::Single, "FunctionSelectionSingleRadioGroup"},
                  {TPrecision::Double, "FunctionSelectionDoubleRadioGroup"},
                  {TPrecision::Extended, "FunctionSelectionExtendedRadioGroup"}};
    for (const auto& g : groups) {
        QStringList names;
        for (const TRoutine& routine : routines_.BuiltIns(g.precision))
            names << QString::fromStdString(routine.Name);
        QCOMPARE(names.size(), 4);
        if (g.precision == TPrecision::Double)
            names << QStringLiteral("ArcCos_QV_outside");
        QCOMPARE(control<RadioGroup>(g.group)->items(), names);
    }

    click("ValidateAllButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    const QStringList report = LinesOf(form_->ReportLines());
    QCOMPARE(report.size(), 39);
    // Single, then Double: its four variants and the added routine's three
    // lines, then Extended.
    for (int i = 0; i < 39; ++i) {
        const char* word = i < 12 ? "\tSingle\t" : i < 27 ? "\tDouble\t" : "\tExtended\t";
        QVERIFY2(report[i].contains(QString::fromLatin1(word)), qPrintable(report[i]));
    }
    QVERIFY(report[21].startsWith(QStringLiteral("ArcCos_PLW_IA32_1\tDouble\t")));
    QVERIFY(report[27].startsWith(QStringLiteral("ArcCos_RTL_IA32_1\tExtended\t")));
    // The added routine ran: its lines are QV's, under its own name.
    const QString qvName = QStringLiteral("ArcCos_QV_IA32_1");
    const QString addedName = QStringLiteral("ArcCos_QV_outside");
    for (int pass = 0; pass < 3; ++pass) {
        const QString qv = report[15 + pass];
        QVERIFY2(qv.startsWith(qvName + u'\t'), qPrintable(qv));
        QCOMPARE(report[24 + pass], addedName + qv.mid(qvName.size()));
    }
    const QStringList log = FileLines(form_->validationFileName());
    QCOMPARE(log.size(), 2 + 39 + 1);
    QCOMPARE(log.mid(2, 39), report);
    // Run as an item of its group, it is the one selected at the end.
    QCOMPARE(control<RadioGroup>("FunctionSelectionDoubleRadioGroup")->itemIndex(), 4);
    QCOMPARE(form_->SelectedRoutine(TPrecision::Double).Name, std::string("ArcCos_QV_outside"));
}

void CommandsTest::benchmarkAllRanksAndLogsTheAddedRoutine()
{
    // Double alone, so that the run stays short: its four built-ins and
    // QV's code under a name of its own, as a routine from outside.
    std::vector<TRoutine> routines = TRoutineRegistry().BuiltIns(TPrecision::Double);
    routines.push_back({"ArcCos_QV_outside", TRoutineKind::Sequence, "qv.s", X87Callable(ArcCosQVDouble), nullptr});
    showForm(TRoutineRegistry(std::move(routines)));
    auto* group = control<RadioGroup>("FunctionSelectionDoubleRadioGroup");
    QCOMPARE(group->count(), 5);

    click("BenchmarkAllButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    // Five lines, fastest first, the added routine ranked among the built-ins.
    const QStringList report = LinesOf(form_->ReportLines());
    QCOMPARE(report.size(), 5);
    QStringList names;
    int previous = -1;
    for (const QString& line : report) {
        const QStringList fields = line.split(u'\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[1], QStringLiteral("Double"));
        QVERIFY2(fields[2].toInt() >= previous, qPrintable(line));
        previous = fields[2].toInt();
        names << fields[0];
    }
    names.sort();
    QStringList expected = group->items();
    expected.sort();
    QCOMPARE(names, expected);
    QCOMPARE(group->itemIndex(), 4);

    const QStringList log = FileLines(form_->benchmarkFileName());
    QCOMPARE(log.size(), 2 + 5 + 1);
    QCOMPARE(log.mid(2, 5), report);
}

void CommandsTest::closeEndsTheCommandBetweenRuns_data()
{
    // With the four Double built-ins alone, Benchmark All makes four runs
    // and Validate All twelve passes, three a routine.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("closeAtLine");  // the report line whose arrival asks for the close
    QTest::addColumn<int>("lines");        // the report lines in the end
    QTest::addColumn<bool>("logged");
    QTest::newRow("Benchmark All, first run") << "BenchmarkAllButton" << 1 << 1 << false;
    QTest::newRow("Benchmark All, third run") << "BenchmarkAllButton" << 3 << 3 << false;
    QTest::newRow("Benchmark All, last run") << "BenchmarkAllButton" << 4 << 4 << true;
    QTest::newRow("Validate All, second routine") << "ValidateAllButton" << 4 << 6 << false;
    QTest::newRow("Validate All, last routine") << "ValidateAllButton" << 10 << 12 << true;
}

void CommandsTest::closeEndsTheCommandBetweenRuns()
{
    QFETCH(QString, button);
    QFETCH(int, closeAtLine);
    QFETCH(int, lines);
    QFETCH(bool, logged);
    showForm(TRoutineRegistry(TRoutineRegistry().BuiltIns(TPrecision::Double)));

    QObject hook;
    bool asked = false;
    const QTextDocument* report = control<QPlainTextEdit>("ReportRichEdit")->document();
    connect(report, &QTextDocument::contentsChanged, &hook, [&] {
        if (!asked && DocumentLines(report) == closeAtLine) {
            asked = true;
            // As the close box asks: through the event loop, while the
            // command runs.
            QMetaObject::invokeMethod(form_.get(), &QWidget::close, Qt::QueuedConnection);
        }
    });
    control<QPushButton>(qPrintable(button))->click();
    QVERIFY(asked);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    QCOMPARE(form_->ReportLines().Count(), lines);
    QCOMPARE(control<QPushButton>("BenchmarkAllButton")->text(), QStringLiteral("Benchmark All"));
    const std::string log = button == "BenchmarkAllButton" ? form_->benchmarkFileName() : form_->validationFileName();
    QCOMPARE(platform::FileExists(log), logged);
    if (logged)
        QCOMPARE(FileLines(log).mid(2), LinesOf(form_->ReportLines()) << QString());
    // The close takes effect once the command has returned.
    QTRY_VERIFY(!form_->isVisible());
    QCOMPARE(form_->ReportLines().Count(), lines);
}

void CommandsTest::routinesChangedDuringBenchmarkAllWaitForItsEnd()
{
    showForm(TRoutineRegistry(TRoutineRegistry().BuiltIns(TPrecision::Double)));
    form_->RoutinesSpeedButtonClick();
    TRoutinesDialog* dialog = form_->RoutinesDialog();
    QVERIFY(dialog != nullptr);
    auto* group = control<RadioGroup>("FunctionSelectionDoubleRadioGroup");

    // A routine added while the first run goes on, handed over to the
    // window as the dialog's thread hands over what it checked.
    QObject hook;
    QList<int> itemsAtLine;
    const QTextDocument* report = control<QPlainTextEdit>("ReportRichEdit")->document();
    connect(report, &QTextDocument::contentsChanged, &hook, [&] {
        const int count = DocumentLines(report);
        if (count <= itemsAtLine.size())
            return;
        itemsAtLine << group->count();
        if (count == 1) {
            routines_.Add({"ArcCos_QV_outside", TRoutineKind::Sequence, "qv.s", X87Callable(ArcCosQVDouble), nullptr});
            QMetaObject::invokeMethod(
                dialog, [dialog] { emit dialog->RoutinesChanged(); }, Qt::QueuedConnection);
        }
    });
    click("BenchmarkAllButton");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    // The groups stayed as the command found them: four runs, logged.
    QCOMPARE(itemsAtLine, (QList<int>{4, 4, 4, 4}));
    QCOMPARE(form_->ReportLines().Count(), 4);
    QCOMPARE(FileLines(form_->benchmarkFileName()).size(), 2 + 4 + 1);
    // Then the window lists the added routine.
    QTRY_COMPARE(group->count(), 5);
    QCOMPARE(group->items().back(), QStringLiteral("ArcCos_QV_outside"));
}

void CommandsTest::clickDuringBenchmarkAllWaitsForItsEnd_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("run after the command") << false;
    QTest::newRow("dropped when the window closes") << true;
}

void CommandsTest::clickDuringBenchmarkAllWaitsForItsEnd()
{
    QFETCH(bool, close);
    showForm(TRoutineRegistry(TRoutineRegistry().BuiltIns(TPrecision::Double)));

    // A click on Run Double arrives through the event loop during the
    // second run (with a close, when asked for).
    auto* runDouble = control<QPushButton>("RunDoubleButton");
    QObject hook;
    bool clicked = false;
    const QTextDocument* report = control<QPlainTextEdit>("ReportRichEdit")->document();
    connect(report, &QTextDocument::contentsChanged, &hook, [&] {
        if (clicked || DocumentLines(report) != 2)
            return;
        clicked = true;
        const QPointF at = runDouble->rect().center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                runDouble,
                new QMouseEvent(type, at, runDouble->mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
        }
        if (close)
            QMetaObject::invokeMethod(form_.get(), &QWidget::close, Qt::QueuedConnection);
    });
    click("BenchmarkAllButton");
    QVERIFY(clicked);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    // Nothing of the click ran under the command.
    const int runs = close ? 2 : 4;
    QCOMPARE(form_->ReportLines().Count(), runs);
    QCOMPARE(platform::FileExists(form_->benchmarkFileName()), !close);
    if (close) {
        QTRY_VERIFY(!form_->isVisible());
        // Give a held click every chance to run: it must not.
        QTest::qWait(200);
        QCOMPARE(form_->ReportLines().Count(), runs);
    } else {
        // Then the click runs Double's selected routine, as after any command.
        QTRY_COMPARE(form_->ReportLines().Count(), runs + 1);
        QVERIFY(form_->isVisible());
        QCOMPARE(FileLines(form_->benchmarkFileName()).size(), 2 + runs + 1);
    }
}

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    InitializeKestrionCPUID();
    QApplication application(argc, argv);
    SetupApplication();
    CommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CommandsTest.moc"
