// --compare and the gates as a CI meets them: the program started as a
// process without a display, on files it wrote itself or planted ones, its
// exit status, its table and the files it writes.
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

// The build must define ARCCOS_BENCH_PATH as a string literal. run() decodes it as Latin-1.
const char* const ProgramPath = ARCCOS_BENCH_PATH;
// Bounds one process, not one test: accuracyFilesOfTwoBuildsGiveWorseAndBetter starts four, each
// with its own minute.
constexpr int RunTimeoutMs = 60000;

using programrun::TRun;

// A --benchmark JSON file's entries for one row, in Google Benchmark's
// shape as the program writes it: an entry per repetition.
QJsonArray Repetitions(const QString& name, const QList<double>& ns)
{
    // real_time and cpu_time carry the same value, so the expected medians hold whichever of the
    // two the program reads.
    QJsonArray entries;
    for (int k = 0; k < ns.size(); ++k)
        entries.append(QJsonObject{{"name", name},
                                   {"run_name", name},
                                   {"run_type", "iteration"},
                                   {"repetitions", static_cast<int>(ns.size())},
                                   {"repetition_index", k},
                                   {"iterations", 1000},
                                   {"real_time", ns[k]},
                                   {"cpu_time", ns[k]},
                                   {"time_unit", "ns"}});
    return entries;
}

// Flattens the rows into the single "benchmarks" array and puts the same fixed context in front,
// so two files made here differ only in their rows.
QByteArray BenchmarkFile(const QList<QJsonArray>& rows)
{
    QJsonArray benchmarks;
    for (const QJsonArray& row : rows)
        for (const QJsonValue& entry : row)
            benchmarks.append(entry);
    const QJsonObject context{{"date", "2027-01-04T10:00:00+00:00"},
                              {"host_name", "vm"},
                              {"num_cpus", 15},
                              {"mhz_per_cpu", 2596},
                              {"core_clock_mhz", 2130.7}};
    return QJsonDocument(QJsonObject{{"context", context}, {"benchmarks", benchmarks}}).toJson();
}

// Two builds of a test routine, kept under one name as a user keeps a
// routine's file while changing it: the half-angle form, and the form
// through 1 - x x, which loses most of its digits near 1.
const char* const HalfAngleBuild =
    "LOAD_X\nfld1\nfsub st(0), st(1)\nfsqrt\nfld1\nfaddp st(2), st(0)\n"
    "fxch st(1)\nfsqrt\nfpatan\nfadd st(0), st(0)\n";
// With x in st(0), the steps leave 1 - x x over x, take the root and exchange, so fpatan gives the
// arctangent of sqrt(1 - x x) / x. The half-angle build instead ends with twice the arctangent of
// sqrt(1 - x) / sqrt(1 + x), where neither difference is taken from a rounded square.
const char* const SquareBuild =
    "LOAD_X\nfld st(0)\nfmul st(0), st(0)\nfld1\nfsubrp st(1), st(0)\nfsqrt\n"
    "fxch st(1)\nfpatan\n";

}  // namespace

// Qt Test runs each private slot as a test, apart from init() and the _data slots, which fill the
// table for the test of the same name. The helpers stand outside the slots section so that they
// are not run as tests.
class CompareCommandTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, not just every test function, so an out.json left
    // by one row can't satisfy or spoil the checks of the next.
    void init();

    void benchmarkFilesGiveMarksAndGateStatus_data();
    void benchmarkFilesGiveMarksAndGateStatus();
    void accuracyFilesOfTwoBuildsGiveWorseAndBetter();
    void plotShowsEveryFile();
    void refusedFilesWriteNothing_data();
    void refusedFilesWriteNothing();
    void accuracyMaxUlpFailsAfterWritingEverything_data();
    void accuracyMaxUlpFailsAfterWritingEverything();

private:
    TRun run(const QStringList& arguments);
    // Returns the full path of the written file, or an empty string if it could not be opened or
    // took fewer bytes than given.
    QString write(const QString& name, const QByteArray& bytes);

    // Replacing or destroying the pointer deletes the folder with everything the program wrote
    // there.
    std::unique_ptr<QTemporaryDir> dir_;
};

void CompareCommandTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

TRun CompareCommandTest::run(const QStringList& arguments)
{
    // The tests pass bare names such as "out.json" and then look for them under dir_, so the
    // process has to run with dir_ as its working folder.
    return programrun::Run(QString::fromLatin1(ProgramPath), dir_->path(), arguments, RunTimeoutMs);
}

QString CompareCommandTest::write(const QString& name, const QByteArray& bytes)
{
    const QString path = dir_->filePath(name);
    // Needed for names with a folder in them, such as "good/Planted.s": opening a file for writing
    // does not create its parent folders.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void CompareCommandTest::benchmarkFilesGiveMarksAndGateStatus_data()
{
    // The bounds lie on either side of Slow's 30 %. Noise's median rises by 5 %, from 20 to 21,
    // which is under both.
    QTest::addColumn<QStringList>("gate");
    QTest::addColumn<int>("status");
    QTest::newRow("no gate") << QStringList{} << 0;
    QTest::newRow("slower by more than 10 %") << QStringList{"--max-slowdown", "10"} << 1;
    QTest::newRow("slower by less than 50 %") << QStringList{"--max-slowdown", "50"} << 0;
}

void CompareCommandTest::benchmarkFilesGiveMarksAndGateStatus()
{
    QFETCH(QStringList, gate);
    QFETCH(int, status);
    // Slow is 30 % slower, every repetition above every one before; Noise
    // moves within its spread, and slower in its median; Gone is missing.
    const QString before =
        write("before.json", BenchmarkFile({Repetitions("Slow/Double/throughput", {10, 10.1, 9.9, 10.2, 9.8}),
                                            Repetitions("Noise/Double/latency", {20, 21, 19, 22, 18}),
                                            Repetitions("Gone/Single/throughput", {5, 5.1, 4.9, 5.2, 4.8})}));
    // Noise overlaps on purpose: of its 25 pairs of an after and a before time, the after time is
    // higher in 17, counting ties as halves, against 12.5 expected by chance. That gives the p of
    // 0.3976 checked below.
    const QString after =
        write("after.json", BenchmarkFile({Repetitions("Slow/Double/throughput", {13, 13.1, 12.9, 13.2, 12.8}),
                                           Repetitions("Noise/Double/latency", {21, 22, 20, 23, 19})}));
    // The gate goes last, and an empty list leaves a plain comparison.
    const TRun r = run(QStringList{"--compare", before, after, "--json", "out.json", "--markdown", "out.md"} + gate);
    QCOMPARE(r.ExitCode, status);

    QString slow, noise, gone;
    // The blank after each name keeps a longer name with the same start from matching. A row that
    // isn't found leaves its string empty, and the endsWith checks then fail.
    for (const QString& line : QString::fromUtf8(r.Out).split('\n')) {
        if (line.startsWith("Slow "))
            slow = line;
        if (line.startsWith("Noise "))
            noise = line;
        if (line.startsWith("Gone "))
            gone = line;
    }
    // simplified() folds the column padding to single blanks, so the check does not depend on
    // column widths. The medians 10 and 13 give the ratio 1.300. As endsWith is used, Noise's line
    // ending at its p value also proves that it carries no mark.
    QVERIFY2(slow.simplified().endsWith("10.000 13.000 1.300 0.0079 slower"), qPrintable(slow));
    // SciPy's mannwhitneyu gives 0.39761475195653073 for Noise (ties: the
    // normal approximation) and 2/252 for Slow.
    QVERIFY2(noise.simplified().endsWith("20.000 21.000 1.050 0.3976"), qPrintable(noise));
    // Without a second time there is nothing to divide or to test, so dashes follow "missing".
    QVERIFY2(gone.simplified().endsWith("5.000 missing - - -"), qPrintable(gone));

    // Everything is written before a gate fails, which names its rows alone.
    QFile json(dir_->filePath("out.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonArray rows = QJsonDocument::fromJson(json.readAll()).object()["rows"].toArray();
    // Three, because Gone keeps its row although only the first file has it.
    QCOMPARE(rows.size(), 3);
    QVERIFY(QFile::exists(dir_->filePath("out.md")));
    if (status == 0) {
        QCOMPARE(r.Err, QByteArray());
        return;
    }
    // Only the row with the bound 10 expects a failure, so the number can be written out here.
    QVERIFY2(r.Err.contains("--max-slowdown 10"), r.Err.constData());
    QVERIFY2(r.Err.contains("  Slow Double throughput\n"), r.Err.constData());
    // A row missing from the second file is reported in the table but does not trip the gate.
    QVERIFY2(!r.Err.contains("Noise") && !r.Err.contains("Gone"), r.Err.constData());
}

void CompareCommandTest::accuracyFilesOfTwoBuildsGiveWorseAndBetter()
{
    // Two folders let both builds keep the file name Planted.s, so both results carry the routine
    // name Planted and --compare can pair them.
    const QString good = write("good/Planted.s", HalfAngleBuild);
    const QString bad = write("bad/Planted.s", SquareBuild);
    // With --samples 0 only the fixed arguments are measured, and the anchored filter keeps all
    // other routines out.
    const QStringList check = {"--accuracy", "--precision", "double", "--samples", "0", "--filter", "^Planted$"};
    for (const auto& [sequence, json] :
         {std::pair{good, QStringLiteral("good.json")}, std::pair{bad, QStringLiteral("bad.json")}}) {
        const TRun r = run(check + QStringList{"--sequence", sequence, "--json", json});
        QVERIFY2(r.ExitCode == 0, r.Err.constData());
    }
    // If the row is absent this returns an empty string, which splits into one cell. The size
    // checks then stop the test before cells 7 and 9 are indexed.
    const auto plantedLine = [](const TRun& r) {
        for (const QString& line : QString::fromUtf8(r.Out).split('\n'))
            if (line.startsWith("Planted "))
                return line.simplified();
        return QString();
    };

    const TRun worse = run({"--compare", "good.json", "bad.json", "--max-ulp-increase", "1"});
    QCOMPARE(worse.ExitCode, 1);
    const QStringList worseCells = plantedLine(worse).split(' ');
    // Planted Double nearest, then each file's max ulp, count and argument,
    // the second file's with its marks.
    QCOMPARE(worseCells.size(), 3 + 3 + 5);
    // Cells 0 to 2 name the row and 3 to 5 belong to the first file. The second file has its max
    // ulp in 6, that value's mark in 7, its count in 8, the count's mark in 9 and the argument in
    // 10.
    QCOMPARE(worseCells[7], QStringLiteral("worse"));
    QCOMPARE(worseCells[9], QStringLiteral("worse"));
    QVERIFY2(worse.Err.contains("  Planted Double nearest\n"), worse.Err.constData());

    // The same two files in the other order: the change is as large, but a decrease must not trip
    // --max-ulp-increase.
    const TRun better = run({"--compare", "bad.json", "good.json", "--max-ulp-increase", "1"});
    QVERIFY2(better.ExitCode == 0, better.Err.constData());
    const QStringList betterCells = plantedLine(better).split(' ');
    QCOMPARE(betterCells.size(), 3 + 3 + 5);
    QCOMPARE(betterCells[7], QStringLiteral("better"));
    QCOMPARE(betterCells[9], QStringLiteral("better"));
}

void CompareCommandTest::plotShowsEveryFile()
{
    // The full paths from write() go on the command line because the legend is expected to repeat
    // each argument as given, behind its number.
    const QString one = write("one.json", BenchmarkFile({Repetitions("R/Single/throughput", {10, 11, 12})}));
    const QString two = write("two.json", BenchmarkFile({Repetitions("R/Single/throughput", {20, 21, 22}),
                                                         Repetitions("S/Double/latency", {5, 6, 7})}));
    const TRun r = run({"--compare", one, two, "--plot", "cmp.svg"});
    QVERIFY2(r.ExitCode == 0, r.Err.constData());
    QFile svg(dir_->filePath("cmp.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray bytes = svg.readAll();
    QVERIFY(bytes.contains("<svg"));
    // The legend names each file once; a line names each row.
    for (const QByteArray& text : {QByteArray("[1] ") + one.toUtf8(), QByteArray("[2] ") + two.toUtf8()})
        QCOMPARE(bytes.count(text), 1);
    QVERIFY(bytes.contains("R Single throughput"));
    // S is only in the second file, so a row need not be in both to be drawn.
    QVERIFY(bytes.contains("S Double latency"));
}

void CompareCommandTest::refusedFilesWriteNothing_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    // Extra arguments placed straight after the two files: a further file, a gate or a switch.
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<QByteArray>("says");
    const QByteArray benchmark = BenchmarkFile({Repetitions("R/Single/throughput", {1, 2, 3})});
    const QByteArray accuracy = R"({"context": {"program_version": "arccos-bench 1.7.1.7"},
        "rows": [{"routine": "R", "precision": "Single", "max_ulp": 0.5}]})";
    QTest::newRow("a mix") << benchmark << accuracy << QStringList{}
                           << QByteArray("second.json: an accuracy file beside a benchmark file");
    // Half of a valid file ends inside an open array, so it cannot parse.
    QTest::newRow("malformed") << benchmark << benchmark.left(benchmark.size() / 2) << QStringList{}
                               << QByteArray("second.json: not JSON");
    QTest::newRow("neither kind") << QByteArray(R"({"context": {}, "values": []})") << benchmark << QStringList{}
                                  << QByteArray("first.json: neither");
    QTest::newRow("a file that is not there")
        << benchmark << benchmark << QStringList{"missing.json"} << QByteArray("missing.json: cannot be read");
    QTest::newRow("a folder") << benchmark << benchmark << QStringList{"."}
                              << QByteArray(".: cannot be read: Is a directory");
    QTest::newRow("an accuracy gate on benchmarks") << benchmark << benchmark << QStringList{"--max-ulp-increase", "1"}
                                                    << QByteArray("--max-ulp-increase compares accuracy files");
    // On Unix /B could also be an absolute path; the expected message shows it is taken as a
    // switch, not as a file that cannot be read.
    QTest::newRow("a switch after the files")
        << benchmark << benchmark << QStringList{"/B"} << QByteArray("the switch /B cannot be given with --compare");
}

void CompareCommandTest::refusedFilesWriteNothing()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, more);
    QFETCH(QByteArray, says);
    write("first.json", first);
    write("second.json", second);
    const TRun r = run(QStringList{"--compare", "first.json", "second.json"} + more +
                       QStringList{"--json", "out.json", "--markdown", "out.md"});
    // Status 2 means the request was refused, as opposed to 1 for a gate that failed after a full
    // comparison.
    QCOMPARE(r.ExitCode, 2);
    QVERIFY2(r.Err.contains(says), r.Err.constData());
    QCOMPARE(r.Out, QByteArray());
    QVERIFY(!QFile::exists(dir_->filePath("out.json")));
    QVERIFY(!QFile::exists(dir_->filePath("out.md")));

    // first.json still holds the row's own data, which in "neither kind" is no valid input, yet
    // the complaint must be about the number of files.
    const TRun alone = run({"--compare", "first.json"});
    QCOMPARE(alone.ExitCode, 2);
    QVERIFY2(alone.Err.contains("two or more files"), alone.Err.constData());
}

void CompareCommandTest::accuracyMaxUlpFailsAfterWritingEverything_data()
{
    QTest::addColumn<QString>("bound");
    QTest::addColumn<int>("status");
    // HRB's largest Double error among the fixed arguments is 262143.7922.
    QTest::newRow("above the row") << QStringLiteral("262144") << 0;
    // Just 0.0022 below the measured 262143.79215, so a bound or an error rounded to whole ulps
    // would not fail here. It stays a string because the message must repeat it as typed.
    QTest::newRow("below the row") << QStringLiteral("262143.79") << 1;
}

void CompareCommandTest::accuracyMaxUlpFailsAfterWritingEverything()
{
    QFETCH(QString, bound);
    QFETCH(int, status);
    const TRun r = run({"--accuracy", "--precision", "double", "--samples", "0", "--filter", "^ArcCos_HRB_IA32_1$",
                        "--max-ulp", bound, "--json", "out.json"});
    QCOMPARE(r.ExitCode, status);
    // Checked for both bounds: the table is printed even when the gate then fails.
    QVERIFY2(r.Out.contains("262143.7922"), r.Out.constData());
    QFile json(dir_->filePath("out.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(json.readAll()).object()["rows"].toArray().size(), 1);
    if (status == 0) {
        QCOMPARE(r.Err, QByteArray());
        return;
    }
    // The whole of stderr is compared, so nothing else may be printed there. The table rounds the
    // error to four decimals, while the gate's message gives it with fourteen.
    QCOMPARE(r.Err, "arccos-bench: --max-ulp " + bound.toUtf8() + ": a max ulp above " + bound.toUtf8() +
                        " in\n  ArcCos_HRB_IA32_1 Double (262143.79215262959248)\n");
}

// The guiless main creates a QCoreApplication, so the test itself needs no display either. The moc
// include after it is required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(CompareCommandTest)
#include "CompareCommandTest.moc"
