// The long options as a user or a script meets them: the program started as
// a process, on a machine without a display, in a folder of its own.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char* const ProgramPath = ARCCOS_BENCH_PATH;
constexpr int RunTimeoutMs = 30000;

struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void helpListsTheSwitchesAndEveryOption();
    void versionIsTheProjectVersion();
    void unknownLongOptionIsAnError_data();
    void unknownLongOptionIsAnError();

private:
    // No display of any kind: what these options do must not need one.
    TRun run(const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> dir_;
};

void CommandLineTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

TRun CommandLineTest::run(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir_->path());
    process.start(QString::fromLatin1(ProgramPath), arguments);
    TRun result;
    if (!process.waitForFinished(RunTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        result.ExitCode = process.exitCode();
    result.Out = process.readAllStandardOutput();
    result.Err = process.readAllStandardError();
    return result;
}

void CommandLineTest::helpListsTheSwitchesAndEveryOption()
{
    const TRun help = run({QStringLiteral("--help")});
    QCOMPARE(help.ExitCode, 0);
    QCOMPARE(help.Err, QByteArray());
    QVERIFY2(help.Out.startsWith("Usage: arccos-bench "), help.Out.constData());
    for (const char* expected : {"\n  /C ", "\n  /B ", "\n  /V ", "\n  --help ", "\n  --version ", "\n  --benchmark ",
                                 "\n  --repetitions N ", "\n  --mode MODE ", "\n  --min-time S ", "\n  --json FILE ",
                                 "\n  --csv FILE "})
        QVERIFY2(help.Out.contains(expected), expected);
    // Asking for help touches nothing.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

void CommandLineTest::versionIsTheProjectVersion()
{
    const TRun version = run({QStringLiteral("--version")});
    QCOMPARE(version.ExitCode, 0);
    QCOMPARE(version.Err, QByteArray());
    QCOMPARE(version.Out, QByteArray("arccos-bench " ARCCOS_PROJECT_VERSION "\n"));
}

void CommandLineTest::unknownLongOptionIsAnError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("named");
    QTest::newRow("--frobnicate") << QStringList{"--frobnicate"} << QByteArray("'--frobnicate'");
    QTest::newRow("with a value") << QStringList{"--out=x.txt"} << QByteArray("'--out'");
    QTest::newRow("a switch letter") << QStringList{"--V"} << QByteArray("'--V'");
    QTest::newRow("after switches") << QStringList{"/C", "/V", "--fast"} << QByteArray("'--fast'");
    QTest::newRow("malformed value") << QStringList{"--version=maybe"} << QByteArray("--version");
    // The benchmark's options: a value out of range, or without --benchmark.
    QTest::newRow("no repetitions") << QStringList{"--benchmark", "--repetitions", "0"} << QByteArray("--repetitions");
    QTest::newRow("unknown mode") << QStringList{"--benchmark", "--mode=fast"} << QByteArray("--mode");
    QTest::newRow("negative time") << QStringList{"--benchmark", "--min-time", "-1"} << QByteArray("--min-time");
    QTest::newRow("json alone") << QStringList{"--json", "x.json"} << QByteArray("--benchmark");
    QTest::newRow("two commands") << QStringList{"--benchmark", "--version"} << QByteArray("--benchmark");
}

void CommandLineTest::unknownLongOptionIsAnError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, named);
    QFile old(dir_->filePath(QStringLiteral("keep.txt")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();

    const TRun wrong = run(arguments);
    QCOMPARE(wrong.ExitCode, 2);
    QCOMPARE(wrong.Out, QByteArray());
    QVERIFY2(wrong.Err.startsWith("arccos-bench: ") && wrong.Err.contains(named), wrong.Err.constData());
    QVERIFY2(wrong.Err.contains("--help"), wrong.Err.constData());
    // Nothing ran: no log written, nothing deleted.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CommandLineTest.moc"
