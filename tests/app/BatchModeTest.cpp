// Batch mode as a script meets it: the program started as a process with
// switches, in a working directory of its own, on a machine without a
// display.
#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"
#include "platform/TextFile.h"
#include "sysinfo/WindowTexts.h"

#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const ProgramPath = ARCCOS_BENCH_PATH;
constexpr int BatchRunTimeoutMs = 180000;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

using programrun::WaitsForFlock;

}  // namespace

class BatchModeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clearThenValidate();
    void benchmarkWinsOverValidate_data();
    void benchmarkWinsOverValidate();
    void staysOpen_data();
    void staysOpen();
    void unwritableLogExitsWithStatusOne_data();
    void unwritableLogExitsWithStatusOne();
    void clearAloneWithoutDisplayDeletesAndExits_data();
    void clearAloneWithoutDisplayDeletesAndExits();
    void noBatchSwitchWithoutDisplayExitsWithOneLine_data();
    void noBatchSwitchWithoutDisplayExitsWithOneLine();
    void goneDisplayValidatesOffscreen();
    void liveDisplayKeepsTheWindow_data();
    void liveDisplayKeepsTheWindow();
    void qtOptionsAreIgnored_data();
    void qtOptionsAreIgnored();
    void specialFileAsLogExitsWithStatusOne_data();
    void specialFileAsLogExitsWithStatusOne();
    void runWaitsForTheLogsLockAndKeepsTheOtherEntry();
    void entryOfALogThatFailsAtTheEndGoesToStandardError();

private:
    QString validationLog() const { return dir_->filePath(QString::fromStdString(names_.ValidationFileName)); }
    QString benchmarkLog() const { return dir_->filePath(QString::fromStdString(names_.BenchmarkFileName)); }
    void writeOldLogs();
    // A process of the program in the working directory, with no display.
    void prepare(QProcess& process, const QStringList& arguments, bool offscreen);
    // Takes the validation log's lock on a descriptor of its own, starts /V
    // and waits until the run waits for that lock (or ends, or the time is
    // up). Returns the descriptor, still locked, or -1.
    int startAgainstLockedLog(QProcess& process, bool& waits);
    // The same with these display variables set, and no QT_QPA_PLATFORM.
    void prepare(QProcess& process, const QStringList& arguments, const QStringList& display);
    // Under root, makes the prepared process run as nobody (root ignores
    // file permissions), from a copy of the program in programDir.
    void runAsNobody(QProcess& process, const QTemporaryDir& programDir);

    TLogFileNames names_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void BatchModeTest::initTestCase()
{
    QVERIFY2(QFile::exists(QString::fromLatin1(ProgramPath)), ProgramPath);
    // The program's own names for its logs: its version and this processor.
    InitializeKestrionCPUID();
    names_ = MakeLogFileNames("1.7.1", MakeTargetSuffix());
}

void BatchModeTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void BatchModeTest::cleanup()
{
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir_.reset();
}

void BatchModeTest::writeOldLogs()
{
    Write(validationLog(), "old validation entry\r\n");
    Write(benchmarkLog(), "old benchmark entry\r\n");
}

void BatchModeTest::prepare(QProcess& process, const QStringList& arguments, bool offscreen)
{
    programrun::Prepare(process, QString::fromLatin1(ProgramPath), dir_->path(), arguments,
                        offscreen ? QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")} : QStringList{});
}

void BatchModeTest::prepare(QProcess& process, const QStringList& arguments, const QStringList& display)
{
    programrun::Prepare(process, QString::fromLatin1(ProgramPath), dir_->path(), arguments, display);
}

// A display number with no X server: no socket and no lock file for it.
static QString GoneDisplay()
{
    for (int n = 187; n < 400; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral("DISPLAY=:%1").arg(n);
    return QStringLiteral("DISPLAY=:399");
}

// The ways a machine has no display: nothing set, or set to what is gone.
static void AddNoDisplayRows(const char* what, const QStringList& arguments)
{
    const QString runtime = QStringLiteral("XDG_RUNTIME_DIR=") + QDir::tempPath();
    QTest::addRow("%s, nothing set", what) << arguments << QStringList{};
    QTest::addRow("%s, X server gone", what) << arguments << QStringList{GoneDisplay()};
    QTest::addRow("%s, compositor gone", what)
        << arguments << QStringList{QStringLiteral("WAYLAND_DISPLAY=arccos-bench-no-such-compositor"), runtime};
}

void BatchModeTest::runAsNobody(QProcess& process, const QTemporaryDir& programDir)
{
    QVERIFY(programrun::AsNobody(process, programDir));
}

void BatchModeTest::clearThenValidate()
{
    writeOldLogs();
    QProcess process;
    // No platform named: a batch switch without a display picks offscreen.
    prepare(process, {QStringLiteral("/C"), QStringLiteral("/V")}, false);
    process.start();
    QVERIFY(process.waitForFinished(BatchRunTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QVERIFY(!QFile::exists(benchmarkLog()));
    const platform::TStringList lines = platform::LoadLines(validationLog().toStdString());
    QCOMPARE(lines.size(), std::size_t(39));
    QVERIFY(QString::fromStdString(lines[0]).contains(QStringLiteral("\" validation version 1.7.1 ")));
    QVERIFY(ReadAll(validationLog()).endsWith("\r\n\r\n"));
}

void BatchModeTest::benchmarkWinsOverValidate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("/B /V") << QStringList{"/B", "/V"};
    QTest::newRow("/v -b") << QStringList{"/v", "-b"};
}

void BatchModeTest::benchmarkWinsOverValidate()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    prepare(process, arguments, false);
    process.start();
    QVERIFY(process.waitForFinished(BatchRunTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFile::exists(validationLog()));
    const platform::TStringList lines = platform::LoadLines(benchmarkLog().toStdString());
    QCOMPARE(lines.size(), std::size_t(2 + 12 + 1));
    QVERIFY(QString::fromStdString(lines[0]).contains(QStringLiteral("\" benchmark version 1.7.1 ")));
    QVERIFY(QString::fromStdString(lines[2]).contains(QStringLiteral("\tExtended\t")));
    QVERIFY(QString::fromStdString(lines[13]).contains(QStringLiteral("\tSingle\t")));
}

void BatchModeTest::staysOpen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("deletesLogs");
    QTest::newRow("-c") << QStringList{"-c"} << true;
    QTest::newRow("/CB") << QStringList{"/CB"} << false;
    QTest::newRow("file name") << QStringList{"notes.txt"} << false;
    QTest::newRow("other switches") << QStringList{"/X", "C", "-VV", "-"} << false;
}

void BatchModeTest::staysOpen()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, deletesLogs);
    writeOldLogs();
    QProcess process;
    prepare(process, arguments, true);
    process.start();
    QVERIFY(process.waitForStarted());
    if (deletesLogs)
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(validationLog()) && !QFile::exists(benchmarkLog()), 20000);
    else
        QTest::qWait(2000);
    // Still running: the program stays open for interactive use.
    QCOMPARE(process.state(), QProcess::Running);
    QCOMPARE(QFile::exists(validationLog()), !deletesLogs);
    QCOMPARE(QFile::exists(benchmarkLog()), !deletesLogs);
    process.kill();
    process.waitForFinished();
}

void BatchModeTest::unwritableLogExitsWithStatusOne_data()
{
    // The log is read-only (0444) in both. A folder nobody may write to: the
    // new log cannot be created beside the old one. A folder everyone may
    // write to would let a new file take the old one's name.
    // Either switch finds out before it measures: nothing but the one line
    // reaches stderr, where a log written at the end would have kept the
    // entry the write lost.
    // A log that may be written but not read fails too: the entry is
    // appended to what it holds.
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("batchSwitch");
    QTest::addColumn<bool>("writeOnly");
    for (const char* batchSwitch : {"/V", "/B"}) {
        QTest::addRow("read-only folder, %s", batchSwitch) << false << QString::fromLatin1(batchSwitch) << false;
        QTest::addRow("writable folder, %s", batchSwitch) << true << QString::fromLatin1(batchSwitch) << false;
    }
    QTest::addRow("write-only log, /V") << true << QStringLiteral("/V") << true;
}

void BatchModeTest::unwritableLogExitsWithStatusOne()
{
    QFETCH(bool, folderWritable);
    QFETCH(QString, batchSwitch);
    QFETCH(bool, writeOnly);
    writeOldLogs();
    const bool benchmark = batchSwitch == QStringLiteral("/B");
    const QString log = benchmark ? benchmarkLog() : validationLog();
    const QByteArray old = ReadAll(log);
    // Root may write anywhere, so the program runs as nobody.
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enterable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    QVERIFY(
        QFile::setPermissions(log, writeOnly ? QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther : readable));
    QVERIFY(QFile::setPermissions(dir_->path(), folderWritable ? enterable | writable : enterable));
    QProcess process;
    prepare(process, {batchSwitch}, false);
    QTemporaryDir programDir;
    runAsNobody(process, programDir);
    process.start();
    QVERIFY2(process.waitForFinished(BatchRunTimeoutMs), qPrintable(process.errorString()));
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    const QString name = QString::fromStdString(benchmark ? names_.BenchmarkFileName : names_.ValidationFileName);
    const QString folder = QFileInfo(dir_->path()).canonicalFilePath();
    QCOMPARE(errors, QStringLiteral("arccos-bench: Cannot %1 file \"").arg(writeOnly ? "open" : "create") + name +
                         QStringLiteral("\". Permission denied. The log's folder: \"") + folder +
                         QStringLiteral("\". Nothing was measured.\n"));
    QVERIFY(QFile::setPermissions(log, readable));
    QCOMPARE(ReadAll(log), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void BatchModeTest::clearAloneWithoutDisplayDeletesAndExits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("display");
    AddNoDisplayRows("-c", {QStringLiteral("-c")});
    AddNoDisplayRows("/C and a file name", {QStringLiteral("/C"), QStringLiteral("notes.txt")});
}

void BatchModeTest::clearAloneWithoutDisplayDeletesAndExits()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, display);
    writeOldLogs();
    QProcess process;
    prepare(process, arguments, display);
    process.start();
    QVERIFY(process.waitForFinished(BatchRunTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFile::exists(validationLog()));
    QVERIFY(!QFile::exists(benchmarkLog()));
}

void BatchModeTest::noBatchSwitchWithoutDisplayExitsWithOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("display");
    AddNoDisplayRows("no argument", {});
    AddNoDisplayRows("a file name", {QStringLiteral("notes.txt")});
    AddNoDisplayRows("/CB", {QStringLiteral("/CB")});
    AddNoDisplayRows("Qt's platform option", {QStringLiteral("-platform"), QStringLiteral("offscreen")});
}

void BatchModeTest::noBatchSwitchWithoutDisplayExitsWithOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, display);
    writeOldLogs();
    QProcess process;
    prepare(process, arguments, display);
    process.start();
    QVERIFY(process.waitForFinished(BatchRunTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(errors.count('\n'), 1);
    QVERIFY2(errors.startsWith("arccos-bench: no display") && errors.endsWith("\n"), errors.constData());
    QVERIFY2(errors.contains("/B") && errors.contains("/V") && errors.contains("unattended"), errors.constData());
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QVERIFY(QFile::exists(validationLog()));
    QVERIFY(QFile::exists(benchmarkLog()));
}

void BatchModeTest::goneDisplayValidatesOffscreen()
{
    // A cron job's environment: DISPLAY left over from a session that ended.
    QProcess process;
    prepare(process, {QStringLiteral("/V")}, QStringList{GoneDisplay()});
    process.start();
    QVERIFY(process.waitForFinished(BatchRunTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(platform::LoadLines(validationLog().toStdString()).size(), std::size_t(39));
    QVERIFY(!QFile::exists(benchmarkLog()));
}

void BatchModeTest::liveDisplayKeepsTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("-c") << QStringList{"-c"} << true;
    QTest::newRow("/V") << QStringList{"/V"} << false;
}

void BatchModeTest::liveDisplayKeepsTheWindow()
{
    // An X server that answers: the window goes there, and /C alone leaves
    // it open as it does on a desktop.
    QFETCH(QStringList, arguments);
    QFETCH(bool, staysOpen);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    QProcess server;
    // -displayfd 1: the server picks a free display and prints its number
    // once it accepts connections. -terminate: it ends when its last client
    // leaves, where another would reset, so a program that asks the server
    // and lets go before Qt has connected fails every time, not only when
    // the reset happens to meet Qt's connection.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-terminate"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("800x600x24")});
    QVERIFY(server.waitForStarted());
    QByteArray number;
    QTRY_VERIFY_WITH_TIMEOUT((number += server.readAllStandardOutput()).endsWith('\n'), 20000);
    const QString display = QStringLiteral("DISPLAY=:") + QString::fromLatin1(number.trimmed());

    if (staysOpen)
        writeOldLogs();
    QProcess process;
    prepare(process, arguments, QStringList{display});
    process.start();
    QVERIFY(process.waitForStarted());
    if (staysOpen) {
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(validationLog()) && !QFile::exists(benchmarkLog()), 20000);
        QTest::qWait(2000);
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
    } else {
        QVERIFY(process.waitForFinished(BatchRunTimeoutMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(platform::LoadLines(validationLog().toStdString()).size(), std::size_t(39));
        QVERIFY(!QFile::exists(benchmarkLog()));
    }
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished();
    }
}

void BatchModeTest::qtOptionsAreIgnored_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Given to Qt, the first would end the program before the window exists,
    // the second would print Qt's warning about the style.
    QTest::newRow("-platform") << QStringList{"/V", "-platform", "arccos-bench-no-such-platform"};
    QTest::newRow("-style and others") << QStringList{
        "-style", "arccos-bench-no-such-style", "-reverse", "-qwindowtitle", "Foo", "/V"};
}

void BatchModeTest::qtOptionsAreIgnored()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    prepare(process, arguments, true);
    process.start();
    QVERIFY(process.waitForFinished(BatchRunTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(!errors.contains("arccos-bench-no-such"), errors.constData());
    QCOMPARE(platform::LoadLines(validationLog().toStdString()).size(), std::size_t(39));
}

void BatchModeTest::specialFileAsLogExitsWithStatusOne_data()
{
    // What stands in the validation log's place; the reason the error names.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("Not a regular file");
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << QStringLiteral("Not a regular file");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("Is a directory");
}

// A FIFO would hold the run in open() for ever, /dev/zero would be read
// until memory runs out. The run is unprivileged: a fault as root could put
// a plain file in /dev/zero's place.
void BatchModeTest::specialFileAsLogExitsWithStatusOne()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString log = validationLog();
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(log).constData(), 0644), 0);
    else if (kind == QStringLiteral("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), log));
    else
        QVERIFY(QDir(dir_->path()).mkdir(QString::fromStdString(names_.ValidationFileName)));
    struct stat before;
    QCOMPARE(lstat(QFile::encodeName(log).constData(), &before), 0);
    QVERIFY(QFile::setPermissions(
        dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    QProcess process;
    prepare(process, {QStringLiteral("/V")}, false);
    QTemporaryDir programDir;
    runAsNobody(process, programDir);
    process.start();
    QVERIFY2(process.waitForFinished(BatchRunTimeoutMs), "the run hangs on the log");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    const QString expected = QStringLiteral("arccos-bench: Cannot create file \"") +
                             QString::fromStdString(names_.ValidationFileName) + QStringLiteral("\". ") + reason;
    QVERIFY2(errors.contains(expected), qPrintable(errors));
    struct stat after;
    QCOMPARE(lstat(QFile::encodeName(log).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System).size(),
             1);
}

int BatchModeTest::startAgainstLockedLog(QProcess& process, bool& waits)
{
    const QByteArray log = QFile::encodeName(validationLog());
    const int other = open(log.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat st;
    if (other < 0 || flock(other, LOCK_EX) != 0 || fstat(other, &st) != 0) {
        if (other >= 0)
            close(other);
        return -1;
    }
    prepare(process, {QStringLiteral("/V")}, false);
    process.start();
    if (!process.waitForStarted()) {
        close(other);
        return -1;
    }
    QElapsedTimer waited;
    waited.start();
    while (!(waits = WaitsForFlock(process.processId(), st.st_ino)) && process.state() != QProcess::NotRunning &&
           waited.elapsed() < BatchRunTimeoutMs)
        process.waitForFinished(20);
    return other;
}

// Another writer holds the log's lock (a second run, or the window) when this
// run comes to write its entry: the run waits, then appends to what that
// writer wrote instead of putting its own copy of the older log in its place.
void BatchModeTest::runWaitsForTheLogsLockAndKeepsTheOtherEntry()
{
    writeOldLogs();
    QProcess process;
    bool waits = false;
    const int other = startAgainstLockedLog(process, waits);
    QVERIFY(other >= 0);
    const bool finished = process.state() == QProcess::NotRunning;
    const QByteArray entry = "entry of the other writer\r\n";
    QCOMPARE(write(other, entry.constData(), static_cast<size_t>(entry.size())), ssize_t(entry.size()));
    close(other);
    QVERIFY2(!finished, "the run wrote its log without waiting for the lock");
    QVERIFY(waits);

    QVERIFY(process.waitForFinished(BatchRunTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray bytes = ReadAll(validationLog());
    QVERIFY2(bytes.startsWith("old validation entry\r\n" + entry), bytes.left(200).constData());
    const platform::TStringList lines = platform::LoadLines(validationLog().toStdString());
    QCOMPARE(lines.size(), std::size_t(2 + 39));
    QVERIFY(QString::fromStdString(lines[2]).contains(QStringLiteral("\" validation version 1.7.1 ")));
}

// The log passes the check before the run and fails the write after it: a
// writer holds its lock meanwhile and, once the run waits for it, makes
// the log read-only (which stops root too). The entry reaches stderr
// whole before the error, and the log keeps its old content.
void BatchModeTest::entryOfALogThatFailsAtTheEndGoesToStandardError()
{
    writeOldLogs();
    const QByteArray old = ReadAll(validationLog());
    QProcess process;
    bool waits = false;
    const int other = startAgainstLockedLog(process, waits);
    QVERIFY(other >= 0);
    QCOMPARE(fchmod(other, 0444), 0);
    close(other);

    QVERIFY(process.waitForFinished(BatchRunTimeoutMs));
    QCOMPARE(process.exitCode(), 1);
    const QStringList errors = QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'));
    const QString name = QString::fromStdString(names_.ValidationFileName);
    // The lead line, the two header lines, 36 report lines, the error and
    // the empty string after the last line feed.
    QCOMPARE(errors.size(), 1 + 2 + 36 + 1 + 1);
    QCOMPARE(errors[0], QStringLiteral("arccos-bench: the validation log \"") + name +
                            QStringLiteral("\" was not written; its new entry:"));
    QVERIFY2(errors[1].contains(QStringLiteral("\" validation version 1.7.1 ")), qPrintable(errors[1]));
    QVERIFY2(errors[2].startsWith(QStringLiteral("OS: \"")), qPrintable(errors[2]));
    QVERIFY2(errors[3].startsWith(QStringLiteral("ArcCos_RTL_IA32_1\tSingle\tPassed\tMaxError : ")),
             qPrintable(errors[3]));
    QVERIFY2(errors[38].startsWith(QStringLiteral("ArcCos_PLW_IA32_1\tExtended\t")), qPrintable(errors[38]));
    QVERIFY2(
        errors[39].startsWith(QStringLiteral("arccos-bench: Cannot create file \"") + name + QStringLiteral("\". ")),
        qPrintable(errors[39]));
    QVERIFY(QFile::setPermissions(validationLog(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(ReadAll(validationLog()), old);
}

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    QCoreApplication application(argc, argv);
    BatchModeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BatchModeTest.moc"
