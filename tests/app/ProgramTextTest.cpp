// The program's bytes and Qt's strings meet in one place (ProgramText.h):
// the program's own non-ASCII texts must come through whatever the locale,
// so this runs under LANG=C and under C.UTF-8 (two ctest entries).
#include "ApplicationSetup.h"
#include "MainUnit.h"
#include "ProgramText.h"

#include "accuracy/AccuracyRow.h"
#include "accuracy/AccuracyText.h"
#include "platform/FloatingPoint.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <string>

class ProgramTextTest : public QObject {
    Q_OBJECT

private slots:
    void programTextsComeThroughAndBack_data();
    void programTextsComeThroughAndBack();
    void reportPanelShowsAndKeepsALine();
};

void ProgramTextTest::programTextsComeThroughAndBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // A row of the C form has no unrounded figure, and no random arguments
    // no rate: the accuracy table's dash, the program's one non-ASCII text.
    accuracy::TAccuracyRow row;
    row.Unrounded = false;
    const std::vector<std::string> cells = accuracy::AccuracyCells(row);
    QTest::newRow("accuracy table's dash") << QByteArray::fromStdString(cells.back()) << QString(QChar(0x2013));
    QTest::newRow("no rate") << QByteArray::fromStdString(accuracy::MisroundedRateText(row)) << QString(QChar(0x2013));
    QTest::newRow("report line") << QByteArray("ArcCos_QV_IA32_1\tDouble\tPassed\tMaxError : 2.214E-0016")
                                 << QStringLiteral("ArcCos_QV_IA32_1\tDouble\tPassed\tMaxError : 2.214E-0016");
    // A message naming a file, whose name may hold any character.
    QTest::newRow("file in a message") << QByteArray("Cannot open file /tmp/r\xC3\xA9sum\xC3\xA9 \xC3\x97 2.s")
                                       << QStringLiteral("Cannot open file /tmp/r\u00E9sum\u00E9 \u00D7 2.s");
}

void ProgramTextTest::programTextsComeThroughAndBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(FromBytes(bytes.toStdString()), shown);
    QCOMPARE(FromBytes(bytes.constData()), shown);
    QCOMPARE(QByteArray::fromStdString(ToBytes(shown)), bytes);
}

void ProgramTextTest::reportPanelShowsAndKeepsALine()
{
    // The panel shows a line's characters, whatever they are, and gives
    // back its bytes for the log and the saved report.
    TMainForm form;
    const std::string line = "ArcCos_QV_IA32_1\tDouble\t87 \xC3\x97 \xE2\x80\x93";
    form.AppendReportLine(line);
    QCOMPARE(form.ReportLines().Line(0), line);
    const auto* panel = form.findChild<QPlainTextEdit*>(QStringLiteral("ReportRichEdit"));
    QVERIFY(panel);
    QCOMPARE(panel->document()->firstBlock().text(), QStringLiteral("ArcCos_QV_IA32_1\tDouble\t87 \u00D7 \u2013"));
}

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    QApplication application(argc, argv);
    SetupApplication();
    ProgramTextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ProgramTextTest.moc"
