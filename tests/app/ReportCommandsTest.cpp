// Save, print, copy the chart and About, driven through the window.
#include <QTest>

class ReportCommandsTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(ReportCommandsTest)
#include "ReportCommandsTest.moc"
