// --range, --slice and --merge as a job scheduler's jobs meet them: the
// program started as a process, each slice a run of its own, the merge's
// files against one run's, and what is refused with status 2 and nothing
// written.
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Starts the benchmark program as a child process and judges it by exit status, output and files.
// One path cuts a range of 4096 doubles into slices, merges their JSON files and compares the
// result with a single run over the whole range, once the lines that hold times are stripped. The
// other path feeds table-driven bad arguments and expects status 2, a message on the error stream
// and no output written. init() gives every test function and data row its own folder, in which
// the runs work and leave their files.
const char* const ProgramPath = ARCCOS_BENCH_PATH;
constexpr int RunTimeoutMs = 60000;
const char* const Range = "3FEFFFFFFFFFF000:3FEFFFFFFFFFFFFF";

using programrun::TRun;

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The JSON without what differs between runs of the same figures.
QJsonObject WithoutTimes(const QByteArray& bytes)
{
    QJsonObject document = QJsonDocument::fromJson(bytes).object();
    QJsonObject context = document["context"].toObject();
    context.remove("wall_seconds");
    context.remove("date");
    // toObject() returned a copy, so the removals above reach the document only when the changed
    // context is put back.
    document["context"] = context;
    return document;
}

// The text without its last line, the time taken.
QByteArray WithoutTimeLine(QByteArray text)
{
    // The final newline goes first, or lastIndexOf would find that one and the time would stay:
    // "a\nb\ntime\n" becomes "a\nb\ntime", then "a\nb".
    text.chop(1);
    return text.left(text.lastIndexOf('\n'));
}

}  // namespace

class SliceCommandTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void slicesMergedEqualOneRun();
    void refusedRangesAndSlicesRunNothing_data();
    void refusedRangesAndSlicesRunNothing();
    void refusedMergesWriteNothing_data();
    void refusedMergesWriteNothing();

private:
    TRun run(const QStringList& arguments);
    QString path(const QString& name) const { return dir_->filePath(name); }
    void writeSlices(int n);

    std::unique_ptr<QTemporaryDir> dir_;
};

void SliceCommandTest::init()
{
    // QtTest calls this before each data row too, so files of one row cannot satisfy or spoil the
    // next. Replacing the pointer deletes the previous folder with its contents.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

TRun SliceCommandTest::run(const QStringList& arguments)
{
    return programrun::Run(QString::fromLatin1(ProgramPath), dir_->path(), arguments, RunTimeoutMs);
}

void SliceCommandTest::writeSlices(int n)
{
    for (int k = 1; k <= n; ++k) {
        // K counts from 1 and also names the file: k = 2 of n = 3 runs "--slice 2/3" and writes
        // slice-2.json, the names the merge tests rely on.
        const TRun slice = run({"--accuracy", "--precision", "double", "--range", Range, "--slice",
                                QString("%1/%2").arg(k).arg(n), "--json", path(QString("slice-%1.json").arg(k))});
        QCOMPARE(slice.ExitCode, 0);
    }
}

void SliceCommandTest::slicesMergedEqualOneRun()
{
    const TRun one = run({"--accuracy", "--precision", "double", "--range", Range, "--json", path("one.json"),
                          "--markdown", path("one.md")});
    QCOMPARE(one.ExitCode, 0);
    writeSlices(4);
    const QJsonObject slice = QJsonDocument::fromJson(Read(path("slice-2.json"))).object();
    QCOMPARE(slice["slice"].toObject()["k"].toInt(), 2);
    // FROM ends in 000 and TO in FFF, both included, which makes 0x1000 = 4096 doubles; a quarter
    // of them is 1024.
    QCOMPARE(slice["rows"].toArray().at(0).toObject()["arguments"].toInt(), 1024);

    // The slices are handed over as 3, 1, 4, 2, so equality with the single run also shows that
    // their order on the command line does not matter.
    const TRun merged = run({"--merge", path("slice-3.json"), path("slice-1.json"), path("slice-4.json"),
                             path("slice-2.json"), "--json", path("merged.json"), "--markdown", path("merged.md")});
    QCOMPARE(merged.ExitCode, 0);
    QCOMPARE(WithoutTimeLine(merged.Out), WithoutTimeLine(one.Out));
    QCOMPARE(WithoutTimes(Read(path("merged.json"))), WithoutTimes(Read(path("one.json"))));
    QVERIFY(!Read(path("merged.json")).contains("\"slice\""));
    QCOMPARE(WithoutTimeLine(Read(path("merged.md"))), WithoutTimeLine(Read(path("one.md"))));
    QVERIFY(one.Out.contains("3FEFFFFFFFFFF000:3FEFFFFFFFFFFFFF (4096 arguments); no random draws, no search"));
}

void SliceCommandTest::refusedRangesAndSlicesRunNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no precision") << QStringList{"--range", Range} << "--range needs --precision";
    QTest::newRow("bad hex") << QStringList{"--precision", "double", "--range", "3FEFFFFFFFFFF00X:3FEFFFFFFFFFFFFF"}
                             << "is not FROM:TO";
    QTest::newRow("single digits for a double")
        << QStringList{"--precision", "double", "--range", "3F000000:3F800000"} << "16 hex digits";
    // As single bit patterns 3F800000 is 1.0 and 3F000000 is 0.5, so this range runs downwards.
    // The next row's 3F800001 is the first single above 1.0, the smallest step out of the domain.
    QTest::newRow("from above to") << QStringList{"--precision", "single", "--range", "3F800000:3F000000"}
                                   << "FROM is above TO";
    QTest::newRow("beyond 1") << QStringList{"--precision", "single", "--range", "3F000000:3F800001"}
                              << "3F800001 is no argument in [-1, 1]";
    QTest::newRow("a NaN") << QStringList{"--precision", "double", "--range", "7FF8000000000000:7FF8000000000001"}
                           << "7FF8000000000000 is no argument";
    QTest::newRow("sampled double sliced")
        << QStringList{"--precision", "double", "--slice", "1/4"} << "--slice needs --precision single or a --range";
    QTest::newRow("every precision sliced") << QStringList{"--slice", "1/4"} << "--slice needs";
    QTest::newRow("slice beyond its count") << QStringList{"--precision", "single", "--slice", "5/4"} << "K/N";
}

void SliceCommandTest::refusedRangesAndSlicesRunNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The JSON path is valid in every row, so a missing out.json afterwards comes from the refusal
    // and not from a bad path.
    const TRun refused = run(QStringList{"--accuracy"} + arguments + QStringList{"--json", path("out.json")});
    QCOMPARE(refused.ExitCode, 2);
    QVERIFY2(refused.Err.contains(message.toUtf8()), refused.Err.constData());
    QVERIFY(refused.Out.isEmpty());
    QVERIFY(!QFile::exists(path("out.json")));
}

void SliceCommandTest::refusedMergesWriteNothing_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("message");
    // The files named here are made by the test itself: slices 1 to 3 of 3 and whole.json. Nothing
    // writes gone.json.
    QTest::newRow("missing") << QStringList{"slice-1.json", "slice-3.json"} << "slice 2/3 is missing";
    QTest::newRow("overlapping") << QStringList{"slice-1.json", "slice-2.json", "slice-2.json", "slice-3.json"}
                                 << "slice-2.json: slice 2/3 overlaps";
    QTest::newRow("one run, no slice") << QStringList{"slice-1.json", "whole.json"} << "whole.json: no slice";
    QTest::newRow("no such file") << QStringList{"slice-1.json", "gone.json"} << "gone.json: cannot be read";
}

void SliceCommandTest::refusedMergesWriteNothing()
{
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    writeSlices(3);
    QCOMPARE(run({"--accuracy", "--precision", "double", "--range", Range, "--json", path("whole.json")}).ExitCode, 0);
    // An existing output must survive a refused merge, and one that did not exist must not appear;
    // old.json and new.md stand for the two cases. Closing the file flushes it before the child
    // process starts.
    QFile old(path("old.json"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("kept\n") == 5);
    old.close();
    QStringList arguments{"--merge"};
    for (const QString& file : files)
        arguments << path(file);
    const TRun refused = run(arguments + QStringList{"--json", path("old.json"), "--markdown", path("new.md")});
    QCOMPARE(refused.ExitCode, 2);
    // The arguments are full paths, while the expected text starts at the file name; contains()
    // matches it as the tail of the path.
    QVERIFY2(refused.Err.contains(message.toUtf8()), refused.Err.constData());
    QCOMPARE(Read(path("old.json")), QByteArray("kept\n"));
    QVERIFY(!QFile::exists(path("new.md")));
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(SliceCommandTest)
#include "SliceCommandTest.moc"
