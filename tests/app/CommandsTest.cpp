// The commands of the main window driven through their buttons: the three
// validation passes, the floating-point error inside a pass, a benchmark
// run, and Benchmark All and Validate All with the logs they write.
#include "ApplicationSetup.h"
#include "FormControls.h"
#include "MainUnit.h"
#include "CurveOverlay.h"
#include "RadioGroup.h"

#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"
#include "platform/TextFile.h"
#include "variants/ArcCosSlots.h"
#include "variants/ArcCosUnit.h"
#include "variants/VariantTable.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <qcustomplot.h>

#include <memory>

namespace {

// Reachable only from here: a Double routine fed outside [-1, 1].
long double ArcCosOfFourX(double x)
{
    return ArcCosQVDouble(4 * x);
}

QStringList LinesOf(platform::IReportLines& report)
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
    void curveDrawnPointByPointEqualsItsFullDrawing();
    void floatingPointErrorEndsThePassAndTheNextOneRuns();
    void runButtonTimesThePlatformRoutine();
    void validateAllWritesOneEntryPerCommand();
    void benchmarkAllRanksLogsAndLeavesPlw();
    void logThatCannotBeWrittenKeepsTheReport();

private:
    template <class W>
    W* control(const char* name)
    {
        return Control<W>(form_.get(), name);
    }
    QColor colorOf(const char* edit) { return control<QLineEdit>(edit)->palette().color(QPalette::Base); }
    void click(const char* button) { control<QPushButton>(button)->click(); }

    std::unique_ptr<QTemporaryDir> workDir_;
    QString oldDir_;
    std::unique_ptr<TMainForm> form_;
    QStringList errors_;
};

void CommandsTest::init()
{
    // The logs go to the working directory: give each test a fresh one.
    workDir_ = std::make_unique<QTemporaryDir>();
    oldDir_ = QDir::currentPath();
    QDir::setCurrent(workDir_->path());
    errors_.clear();
    TMainForm::SetErrorReporter([this](const QString& message) { errors_ << message; });
    form_ = std::make_unique<TMainForm>();
    form_->show();
}

void CommandsTest::cleanup()
{
    form_.reset();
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
        QVERIFY2(more[i].startsWith(QStringLiteral("ArcCos_HRB_IA32_1\tSingle\tPassed\tMaxError : ")), qPrintable(more[i]));
    QCOMPARE(control<QCustomPlot>("ErrorChart")->graph(0)->dataCount(), 1001);
}

void CommandsTest::curveDrawnPointByPointEqualsItsFullDrawing()
{
    // The chart adds a segment per point and redraws the whole curve only
    // when its axes grow; the result must be the picture a full drawing of
    // the same points gives.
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

void CommandsTest::floatingPointErrorEndsThePassAndTheNextOneRuns()
{
    ArcCosDoubleSlot = ArcCosOfFourX;
    click("ValidateDoublePrecisionButton");
    QCOMPARE(errors_, QStringList{QStringLiteral("Invalid floating point operation")});
    QCOMPARE(form_->ReportLines().Count(), 0);
    QCOMPARE(colorOf("MaxErrorEdit"), QColor(0, 0, 255));
    QVERIFY(platform::DefaultControlWordInForce());

    // Choosing a variant re-points the slot; the next validation is whole.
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
    // Index 0 is the platform run, whatever the slot holds.
    ArcCosDoubleSlot = ArcCosOfFourX;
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
    QVERIFY(ArcCosSingleSlot == ArcCosVariants[3].Single);
    QVERIFY(ArcCosDoubleSlot == ArcCosVariants[3].Double);
    QVERIFY(ArcCosExtendedSlot == ArcCosVariants[3].Extended);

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
        QCOMPARE(names, (QStringList{"ArcCos_HRB_IA32_1", "ArcCos_PLW_IA32_1", "ArcCos_QV_IA32_1", "ArcCos_RTL_IA32_1"}));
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
