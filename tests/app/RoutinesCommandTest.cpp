// Routines from outside as a user or a script meets them: --sequence and
// --function with --list, --benchmark and /V, --filter, and every way they
// are turned away, the program started as a process without a display, in
// a folder of its own.
#include "validation/ValidationValues.h"

#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// These paths come from the build as string literals. Each test starts the program in a temporary
// folder, so a relative path here would be looked up there and not where the tests were built.
const char* const ProgramPath = ARCCOS_BENCH_PATH;
const QString Planted = QStringLiteral(PLANTED_LIBRARY);
const QString HalfAngle = QStringLiteral(EXAMPLES_FOLDER "/HalfAngle.s");
// The folder and the slash are joined as adjacent literals at compile time; only the file's name
// is appended at run time.
QString Fixture(const char* name) { return QStringLiteral(FIXTURES_FOLDER "/") + QString::fromLatin1(name); }

// One limit serves a short --list and a whole validation alike, so it has to leave room for the
// slowest run.
constexpr int RunTimeoutMs = 60000;

using programrun::TRun;

// One line of --list: name, precision, source.
struct TListRow {
    QString Name;
    QString Precision;
    QString Source;
    // Compares all three fields; QCOMPARE on single rows relies on it.
    bool operator==(const TListRow&) const = default;
};

// The rows after the heading; the source is the rest of the line, which
// may hold blanks ("library function PATH:SYMBOL").
QList<TListRow> ListRows(const QByteArray& out)
{
    QList<TListRow> rows;
    // Skipping empty parts drops the piece after the last newline, so index 0 is the heading and
    // the loop starts at 1. Empty output gives no rows.
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two groups stop at a blank and the third takes the rest: "acosf  Single  C
    // library" splits into acosf, Single and "C library".
    static const QRegularExpression row(QStringLiteral("^(\\S+)\\s+(\\S+)\\s+(.*)$"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = row.match(lines[i]);
        // A line that does not fit is kept whole as a name with empty fields. Dropping it would
        // hide stray output from the counts and comparisons in the tests.
        if (m.hasMatch())
            rows.push_back({m.captured(1), m.captured(2), m.captured(3)});
        else
            rows.push_back({lines[i], QString(), QString()});
    }
    return rows;
}

// Turns rows into one string such as "acosf/Single/C library; acos/Double/C library", so that a
// failed comparison prints both lists in full words instead of just an index.
QString RowsText(const QList<TListRow>& rows)
{
    QStringList text;
    for (const TListRow& r : rows)
        text << r.Name + QLatin1Char('/') + r.Precision + QLatin1Char('/') + r.Source;
    return text.join(QStringLiteral("; "));
}

// The order is relied on: tests index this list by group number and compare it with the order in
// which the program prints its groups.
const QStringList Precisions = {QStringLiteral("Single"), QStringLiteral("Double"), QStringLiteral("Extended")};

}  // namespace

// Qt Test calls the private slots in the order of their declaration. A slot ending in _data fills
// a table, and the slot of the same name without the ending runs once for each row of it. Every
// test goes through run(), which starts the program in the folder init() made, and then judges the
// exit code, both output streams and the files left behind.
class RoutinesCommandTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test and again before each data row, so no row sees files left
    // by another.
    void init();

    void listShowsAddedRoutinesAfterTheBuiltInsInTheirOrder_data();
    void listShowsAddedRoutinesAfterTheBuiltInsInTheirOrder();
    void filterNarrowsTheList_data();
    void filterNarrowsTheList();
    void usageErrorExitsTwoAndWritesNothing_data();
    void usageErrorExitsTwoAndWritesNothing();
    void refusedRoutineExitsOneAndWritesNothing_data();
    void refusedRoutineExitsOneAndWritesNothing();
    void functionOfAnotherTypeIsListedWithAWarning();
    void controlCharactersInAPathAreShownEscaped();
    void benchmarkTimesTheFilteredRowsWithTheSequence();
    void validateAllReportsTheSequenceAfterEachPrecisionsBuiltIns_data();
    void validateAllReportsTheSequenceAfterEachPrecisionsBuiltIns();

private:
    // No display; `environment` adds variables ("NAME=value").
    TRun run(const QStringList& arguments, const QStringList& environment = {});
    // Subfolders are left out and hidden files are not listed, so an empty result means that no
    // ordinary file lies directly in the folder.
    QStringList files() const { return QDir(dir_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    // The rows of a plain --list: the built-ins and the C library's.
    QList<TListRow> ownRows();

    // Held by pointer so that init() can put a new folder in its place; destroying the old object
    // deletes that folder with its contents.
    std::unique_ptr<QTemporaryDir> dir_;
};

void RoutinesCommandTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    // If the folder could not be made, the failure here keeps Qt Test from running the test
    // function itself.
    QVERIFY(dir_->isValid());
}

TRun RoutinesCommandTest::run(const QStringList& arguments, const QStringList& environment)
{
    return programrun::Run(QString::fromLatin1(ProgramPath), dir_->path(), arguments, RunTimeoutMs, environment);
}

// QCOMPARE leaves its function with a plain return, which does not compile in a function with a
// result. A failed run therefore gives an empty list, and the callers' check for 15 rows reports
// it.
QList<TListRow> RoutinesCommandTest::ownRows()
{
    const TRun list = run({QStringLiteral("--list")});
    if (list.ExitCode != 0)
        return {};
    return ListRows(list.Out);
}

void RoutinesCommandTest::listShowsAddedRoutinesAfterTheBuiltInsInTheirOrder_data()
{
    // The argument has the form LIBRARY:SYMBOL:PRECISION. In the list the precision moves to its
    // own column, so the expected source below ends after the symbol.
    const QString function = Planted + QStringLiteral(":planted_acosf:single");
    // One sequence file yields three rows, one for each precision, named after the file without
    // its ending. A function has a single type and yields one row.
    const QList<TListRow> halfAngle = {
        {QStringLiteral("HalfAngle"), QStringLiteral("Single"), QStringLiteral("sequence ") + HalfAngle},
        {QStringLiteral("HalfAngle"), QStringLiteral("Double"), QStringLiteral("sequence ") + HalfAngle},
        {QStringLiteral("HalfAngle"), QStringLiteral("Extended"), QStringLiteral("sequence ") + HalfAngle}};
    const QList<TListRow> planted = {
        {QStringLiteral("planted_acosf"), QStringLiteral("Single"),
         QStringLiteral("library function ") + Planted + QStringLiteral(":planted_acosf")}};
    // Column names and types must agree with the QFETCH lines of the test, which look them up at
    // run time.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<TListRow>>("added");
    QTest::newRow("sequence, then function")
        << QStringList{"--list", "--sequence", HalfAngle, "--function", function} << halfAngle + planted;
    // In the order given, whichever kind comes first, "=" or not.
    QTest::newRow("function, then sequence")
        << QStringList{"--function=" + function, "--list", "--sequence", HalfAngle} << planted + halfAngle;
    // Each takes one value: what follows is an option again, or ignored.
    QTest::newRow("one value each") << QStringList{"--sequence", HalfAngle, "other", "--function", function, "--list"}
                                    << halfAngle + planted;
    // The name before "=" replaces the symbol in the first column only; the source still shows the
    // symbol.
    QTest::newRow("named function") << QStringList{"--list", "--function", "Mine=" + function}
                                    << QList<TListRow>{{QStringLiteral("Mine"), QStringLiteral("Single"),
                                                        QStringLiteral("library function ") + Planted +
                                                            QStringLiteral(":planted_acosf")}};
}

// Lists twice, first without added routines and then with the row's arguments, and expects the
// second list to be the first one followed by the added rows.
void RoutinesCommandTest::listShowsAddedRoutinesAfterTheBuiltInsInTheirOrder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<TListRow>, added);

    // The program's own routines: the twelve built-ins, Single, Double,
    // Extended, four each, then the C library's three.
    const QList<TListRow> own = ownRows();
    // Checked before the loops, because indexing a shorter list would be out of bounds.
    QCOMPARE(own.size(), 15);
    for (qsizetype i = 0; i < 12; ++i) {
        // Integer division picks the group: rows 0 to 3 give Single, 4 to 7 Double, 8 to 11
        // Extended.
        QCOMPARE(own[i].Precision, Precisions[i / 4]);
        QCOMPARE(own[i].Source, QStringLiteral("built-in"));
    }
    // Runs parallel to Precisions, so index 1 pairs acos with Double.
    const QStringList cLibrary = {QStringLiteral("acosf"), QStringLiteral("acos"), QStringLiteral("acosl")};
    for (qsizetype i = 0; i < 3; ++i)
        QCOMPARE(own[12 + i], (TListRow{cLibrary[i], Precisions[i], QStringLiteral("C library")}));

    const TRun list = run(arguments);
    QCOMPARE(list.ExitCode, 0);
    QVERIFY2(list.Err.isEmpty(), list.Err.constData());
    // ListRows() discards the first line unseen, so the heading has to be checked here.
    QVERIFY2(list.Out.startsWith("routine "), list.Out.constData());
    const QList<TListRow> rows = ListRows(list.Out);
    QCOMPARE(RowsText(rows), RowsText(own + added));
    QCOMPARE(files(), QStringList());
}

void RoutinesCommandTest::filterNarrowsTheList_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("kept");  // NAME/PRECISION, in the list's order
    // The filter is matched against the name, which a sequence has in common in all its
    // precisions, so three rows stay.
    QTest::newRow("^Half") << "^Half" << QStringList{"HalfAngle/Single", "HalfAngle/Double", "HalfAngle/Extended"};
    // Anywhere in the name: the C library's, and the planted function.
    QTest::newRow("acos") << "acos"
                          << QStringList{"acosf/Single", "acos/Double", "acosl/Extended", "planted_acosf/Single"};
    // The anchor belongs to the second alternative alone; HRB may stand in the middle of a name.
    // The kept rows stay in the list's order, not in that of the alternatives.
    QTest::newRow("alternatives") << "HRB|^planted"
                                  << QStringList{"ArcCos_HRB_IA32_1/Single", "ArcCos_HRB_IA32_1/Double",
                                                 "ArcCos_HRB_IA32_1/Extended", "planted_acosf/Single"};
    // The underscore in planted_acosf is outside the class, acos and acosl do not end in f, and
    // the other names contain capitals, so one row is left.
    QTest::newRow("a class and an end") << "^[a-z]+f$" << QStringList{"acosf/Single"};
    // A filter that matches nothing is no error: the exit code is still 0 and the heading is still
    // printed.
    QTest::newRow("nothing") << "^Quarter" << QStringList{};
}

// Compares name and precision and leaves the sources out; the listing test above covers those.
void RoutinesCommandTest::filterNarrowsTheList()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, kept);
    const TRun list = run({"--list", "--filter", filter, "--sequence", HalfAngle, "--function",
                           Planted + QStringLiteral(":planted_acosf:single")});
    QCOMPARE(list.ExitCode, 0);
    QVERIFY2(list.Err.isEmpty(), list.Err.constData());
    QVERIFY2(list.Out.startsWith("routine "), list.Out.constData());
    QStringList names;
    for (const TListRow& row : ListRows(list.Out))
        names << row.Name + QLatin1Char('/') + row.Precision;
    QCOMPARE(names, kept);
}

void RoutinesCommandTest::usageErrorExitsTwoAndWritesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Fragments and not whole messages, so the wording between them may change without breaking
    // the test.
    QTest::addColumn<QList<QByteArray>>("named");  // each in the message
    const QString syntaxError = Fixture("SyntaxError.s");
    // A name may be used once in each precision. The C library already has acosf in Single, so
    // this clashes, whereas acos as Single is accepted in
    // functionOfAnotherTypeIsListedWithAWarning(). The JSON option is there so that a file written
    // too early would be noticed.
    QTest::newRow("name of the C library's acosf")
        << QStringList{"--benchmark", "--json", "b.json", "--function", "libm.so.6:acosf:single"}
        << QList<QByteArray>{"Single", "acosf", "already"};
    // The clash names the way out.
    QTest::newRow("name of the C library's acos")
        << QStringList{"--list", "--function", "libm.so.6:acos:double"}
        << QList<QByteArray>{"Double", "acos", "already", "--function NAME=libm.so.6:acos:double"};
    // A long command runs alone: a switch beside it is no silent no-op.
    QTest::newRow("/V with --list") << QStringList{"--list", "/V"} << QList<QByteArray>{"/V", "--list"};
    QTest::newRow("-c with --accuracy") << QStringList{"-c", "--accuracy", "--precision", "double"}
                                        << QList<QByteArray>{"-c", "--accuracy"};
    QTest::newRow("/b with --benchmark, after a sequence")
        << QStringList{"--benchmark", "--sequence", HalfAngle, "/b"} << QList<QByteArray>{"/b", "--benchmark"};
    // The same file gives the same name in the same precisions, so the second one clashes with the
    // first and not with a built-in.
    QTest::newRow("name of a sequence given twice")
        << QStringList{"--list", "--sequence", HalfAngle, "--sequence", HalfAngle}
        << QList<QByteArray>{"HalfAngle", "already"};
    QTest::newRow("function without colons")
        << QStringList{"--list", "--function", "acosf"} << QList<QByteArray>{"'acosf'", "LIBRARY:SYMBOL:PRECISION"};
    QTest::newRow("unknown precision") << QStringList{"--list", "--function", "libm.so.6:acosf:quad"}
                                       << QList<QByteArray>{"'quad'"};
    QTest::newRow("missing library") << QStringList{"/V", "--function", "/nonexistent/libnothing.so:acosf:single"}
                                     << QList<QByteArray>{"'/nonexistent/libnothing.so'", "cannot be loaded"};
    QTest::newRow("missing symbol") << QStringList{"/B", "--function", Planted + ":no_such_acosf:single"}
                                    << QList<QByteArray>{Planted.toUtf8(), "no symbol 'no_such_acosf'"};
    // The group is never closed, so the pattern does not compile. It has to be found before a.json
    // is created.
    QTest::newRow("filter not a regular expression")
        << QStringList{"--accuracy", "--json", "a.json", "--filter", "HRB("} << QList<QByteArray>{"--filter"};
    // The range runs backwards, from z to a, which a regular expression does not allow.
    QTest::newRow("filter with a bad range")
        << QStringList{"--list", "--filter", "[z-a]"} << QList<QByteArray>{"--filter"};
    QTest::newRow("csv with accuracy") << QStringList{"--accuracy", "--csv", "a.csv"}
                                       << QList<QByteArray>{"--csv", "--benchmark"};
    QTest::newRow("filter without a command")
        << QStringList{"--filter", "HRB", "--sequence", HalfAngle} << QList<QByteArray>{"--filter", "--list"};
    // The assembler's message under the user's own file and line.
    QTest::newRow("assembler error") << QStringList{"--list", "--sequence", syntaxError}
                                     << QList<QByteArray>{syntaxError.toUtf8() + ":6:", "fsqr"};
}

void RoutinesCommandTest::usageErrorExitsTwoAndWritesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<QByteArray>, named);
    // An empty file that must outlive the run; the last check of this test would miss a deletion
    // if the folder started out empty.
    QFile old(dir_->filePath(QStringLiteral("keep.txt")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();

    const TRun wrong = run(arguments);
    QCOMPARE(wrong.ExitCode, 2);
    // Messages belong on the error stream, so a script reading standard output gets nothing at all
    // from a wrong call.
    QCOMPARE(wrong.Out, QByteArray());
    QVERIFY2(wrong.Err.startsWith("arccos-bench: "), wrong.Err.constData());
    for (const QByteArray& part : named)
        QVERIFY2(wrong.Err.contains(part), (part + " not in: " + wrong.Err).constData());
    // Nothing ran: no log, no JSON, nothing deleted.
    QCOMPARE(files(), QStringList{"keep.txt"});
}

void RoutinesCommandTest::refusedRoutineExitsOneAndWritesNothing_data()
{
    // Unlike the usage errors, these command lines are well formed and the routines load; it is
    // their behaviour in a trial call that is refused, hence exit code 1 and not 2.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");  // the whole first line
    // A sequence leaves its result on the x87 stack, so one value is right and two are one too
    // many. For the planted function further down even one is too many, because a float result is
    // returned in an SSE register.
    QTest::newRow("leaky sequence, accuracy")
        << QStringList{"--accuracy", "--json", "a.json", "--sequence", Fixture("Leaky.s")}
        << QByteArray(
               "arccos-bench: routine Leaky (Single) refused: it left 2 values on the x87 stack at "
               "x = 0.5 (the result alone must be there)");
    // In the x86-64 calling convention of Linux rbx belongs to the caller, so a routine that uses
    // it must restore it before it returns.
    QTest::newRow("rbx clobbered, Validate All")
        << QStringList{"/V", "--sequence", Fixture("ClobbersRbx.s")}
        << QByteArray(
               "arccos-bench: routine ClobbersRbx (Single) refused: it changed the register rbx, which "
               "it must keep, at x = 0.5");
    // Refused after a routine that passed: none of them is measured.
    QTest::newRow("leaky function after a sequence, benchmark")
        << QStringList{"--benchmark",
                       "--json",
                       "b.json",
                       "--sequence",
                       HalfAngle,
                       "--function",
                       Planted + ":planted_leaky:single"}
        << QByteArray(
               "arccos-bench: routine planted_leaky (Single) refused: it left 1 value on the x87 stack "
               "at x = 0.5 (a function returning a float or a double must leave it empty)");
}

void RoutinesCommandTest::refusedRoutineExitsOneAndWritesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const TRun refused = run(arguments);
    QCOMPARE(refused.ExitCode, 1);
    QCOMPARE(refused.Out, QByteArray());
    // The first line has to match to the letter; whatever follows it is left open.
    QCOMPARE(refused.Err.left(refused.Err.indexOf('\n')), message);
    QCOMPARE(files(), QStringList());
}

void RoutinesCommandTest::functionOfAnotherTypeIsListedWithAWarning()
{
    // libm's acos is a double function; as Single it passes the check's
    // rules and yet returns garbage.
    const TRun list = run({"--list", "--function", "libm.so.6:acos:single"});
    // A doubtful result is a warning and not a refusal: the routine is still added and the exit
    // code stays 0.
    QCOMPARE(list.ExitCode, 0);
    QVERIFY2(list.Err.startsWith("arccos-bench: warning: routine acos (Single) added, but it returned "),
             list.Err.constData());
    QVERIFY2(list.Err.contains("calls it as float acos(float)"), list.Err.constData());
    // One newline means one warning line and nothing after it.
    QCOMPARE(list.Err.count('\n'), 1);
    const QList<TListRow> rows = ListRows(list.Out);
    // The program's own 15 rows and the added one, which comes last. Its name does not clash with
    // the C library's acos, because that row is Double.
    QCOMPARE(rows.size(), 16);
    QCOMPARE(rows.last(), (TListRow{QStringLiteral("acos"), QStringLiteral("Single"),
                                    QStringLiteral("library function libm.so.6:acos")}));
}

void RoutinesCommandTest::controlCharactersInAPathAreShownEscaped()
{
    // A newline, a tab and an escape in the folder's name.
    const QString folder = dir_->filePath(QStringLiteral("two\nlines\tand\x1b[0m"));
    // The newline is what matters most: printed raw, it would cut one row into two and spoil the
    // line count below.
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/HalfAngle.s");
    QVERIFY(QFile::copy(HalfAngle, file));
    const TRun list = run({"--list", "--sequence", file});
    QCOMPARE(list.ExitCode, 0);
    QVERIFY2(list.Err.isEmpty(), list.Err.constData());
    // Split here and not with ListRows(), so that the raw lines are counted and compared, the
    // empty last piece included.
    const QList<QByteArray> lines = list.Out.split('\n');
    // The heading, fifteen rows of the program's own, three of the file's,
    // and the empty text after the last newline.
    QCOMPARE(lines.size(), 1 + 15 + 3 + 1);
    // The doubled backslashes stand for the visible text the program prints, a backslash and an n
    // in place of a newline. The escape character appears as \x1B with a capital B.
    const QByteArray shown = dir_->filePath(QStringLiteral("two\\nlines\\tand\\x1B[0m/HalfAngle.s")).toUtf8();
    for (qsizetype i = 16; i < 19; ++i)
        QVERIFY2(lines[i].endsWith("sequence " + shown), lines[i].constData());
}

void RoutinesCommandTest::benchmarkTimesTheFilteredRowsWithTheSequence()
{
    // Two repetitions of a short minimum time keep the run brief, since no timing is judged. The
    // filter leaves one built-in and the sequence in each precision, six rows in all.
    const TRun bench = run({"--benchmark", "--repetitions", "2", "--min-time", "0.01", "--mode", "throughput",
                            "--filter", "HalfAngle|HRB", "--sequence", HalfAngle, "--json", "b.json"});
    QCOMPARE(bench.ExitCode, 0);
    QVERIFY2(bench.Err.isEmpty(), bench.Err.constData());

    // The table's rows: each precision's group after the heading, ranked
    // within it, so the two rows of a group may come in either order.
    const QList<QByteArray> lines = bench.Out.split('\n');
    // Whatever is printed before the table is skipped. Without a heading the loop ends at the size
    // of the list, and the check after it fails.
    qsizetype heading = 0;
    while (heading < lines.size() && !lines[heading].startsWith("routine "))
        ++heading;
    QVERIFY2(heading < lines.size(), bench.Out.constData());
    QMap<QString, QStringList> groups;  // precision -> names
    QStringList precisionOrder;
    for (qsizetype i = heading + 1; i < lines.size(); ++i) {
        // simplified() reduces the padding between columns to single blanks, so the fields are
        // name, precision, mode and then the figures.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (lines[i].trimmed().isEmpty())
            continue;
        QVERIFY2(fields.size() >= 3, lines[i].constData());
        QCOMPARE(fields[2], QByteArray("throughput"));
        const QString precision = QString::fromUtf8(fields[1]);
        // Noted only when the precision changes. If Single came back after Double it would be
        // noted a second time, and the comparison with Precisions would fail, so this also proves
        // that the groups are not mixed.
        if (precisionOrder.isEmpty() || precisionOrder.last() != precision)
            precisionOrder << precision;
        groups[precision] << QString::fromUtf8(fields[0]);
    }
    QCOMPARE(precisionOrder, Precisions);
    for (const QString& precision : Precisions) {
        // Sorting removes the ranking, which depends on the measured speed. A list and not a set,
        // so a row printed twice would show.
        QStringList names = groups[precision];
        names.sort();
        QCOMPARE(names, (QStringList{"ArcCos_HRB_IA32_1", "HalfAngle"}));
    }

    // Two repetitions of each of the six, and nothing else, in the JSON.
    QFile file(dir_->filePath(QStringLiteral("b.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // Counts by run name; a missing key starts at 0. Entries with another run_type, such as
    // summaries over the repetitions, are passed over.
    QMap<QString, int> repetitions;
    for (const QJsonValue& entry : json.object().value(QStringLiteral("benchmarks")).toArray()) {
        const QJsonObject b = entry.toObject();
        if (b.value(QStringLiteral("run_type")).toString() == QStringLiteral("iteration"))
            ++repetitions[b.value(QStringLiteral("run_name")).toString()];
    }
    // Keys look like "HalfAngle/Single/throughput", each with 2. Comparing whole maps catches a
    // missing benchmark as well as one too many.
    QMap<QString, int> expected;
    for (const QString& precision : Precisions)
        for (const QString& name : {QStringLiteral("ArcCos_HRB_IA32_1"), QStringLiteral("HalfAngle")})
            expected[name + QLatin1Char('/') + precision + QStringLiteral("/throughput")] = 2;
    QCOMPARE(repetitions, expected);
}

void RoutinesCommandTest::validateAllReportsTheSequenceAfterEachPrecisionsBuiltIns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("switch first") << QStringList{"/V", "--sequence", HalfAngle};
    // The option takes its one value; the switch after it stays a switch.
    QTest::newRow("switch after the file") << QStringList{"--sequence", HalfAngle, "/V"};
}

void RoutinesCommandTest::validateAllReportsTheSequenceAfterEachPrecisionsBuiltIns()
{
    QFETCH(QStringList, arguments);
    // The plain list supplies the names expected in the report, so they need not be written out
    // here.
    const QList<TListRow> own = ownRows();
    QCOMPARE(own.size(), 15);

    // Qt's offscreen platform lets code that needs a graphical application start without a
    // display.
    const TRun validate = run(arguments, {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    QCOMPARE(validate.ExitCode, 0);
    const QStringList logs = files();
    // The log's name is not known beforehand, so it is found as the one file in the folder.
    QCOMPARE(logs.size(), 1);
    QVERIFY2(logs[0].contains(QStringLiteral("_Validation_")), qPrintable(logs[0]));
    QFile file(dir_->filePath(logs[0]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\r\n\r\n"));
    // Two header lines, the report, an empty line.
    QList<QByteArray> lines = bytes.split('\n');
    // The log ends its lines with CR LF; splitting at the newline leaves the carriage return,
    // which would keep the patterns and comparisons below from matching.
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // Keeps the length passed to mid() from going negative, which would mean "up to the end".
    QVERIFY(lines.size() >= 4);
    QVERIFY2(lines[0].contains("validation version"), lines[0].constData());
    // Four pieces are not report: two header lines, the empty line, and the empty piece after the
    // last newline. A report of 45 lines therefore comes from 49 pieces.
    const QList<QByteArray> report = lines.mid(2, lines.size() - 4);
    QCOMPARE(lines[lines.size() - 2], QByteArray());

    // The twelve built-ins' 36 lines and HalfAngle's three in each precision.
    QCOMPARE(report.size(), 45);
    // The three passes' tolerances: sweep, round trip, special points.
    using validation::TValidationValues;
    // Rows follow Precisions and columns follow the passes. The special points are held to the
    // sweep's tolerance, so the first and third columns are equal.
    const long double tolerances[3][3] = {
        {TValidationValues<float>::SweepTolerance, TValidationValues<float>::RoundTripTolerance,
         TValidationValues<float>::SweepTolerance},
        {TValidationValues<double>::SweepTolerance, TValidationValues<double>::RoundTripTolerance,
         TValidationValues<double>::SweepTolerance},
        {TValidationValues<long double>::SweepTolerance, TValidationValues<long double>::RoundTripTolerance,
         TValidationValues<long double>::SweepTolerance}};
    // The figure has one digit, three decimals and a signed exponent of four digits, as in
    // 1.234E-0007. The test relies on this fixed form to work out the rounding further down.
    static const QRegularExpression verdictLine(
        QStringLiteral("^(\\S+)\\t(\\S+)\\t(Passed|Failed)\\tMaxError : (\\d\\.\\d{3}E[+-]\\d{4})$"));
    for (qsizetype p = 0; p < 3; ++p) {
        for (qsizetype i = 0; i < 15; ++i) {
            const QString line = QString::fromLatin1(report[p * 15 + i]);
            const QRegularExpressionMatch m = verdictLine.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            // Each built-in of the precision, in the list's order, for its
            // three passes, then the sequence.
            const QString name = i < 12 ? own[p * 4 + i / 3].Name : QStringLiteral("HalfAngle");
            QCOMPARE(m.captured(1), name);
            QCOMPARE(m.captured(2), Precisions[p]);
            // The built-ins are checked for name, precision and form; their verdicts are not
            // compared with the tolerances here.
            if (i < 12)
                continue;
            // The verdict follows from the error the line shows, which is
            // rounded to four digits: a figure that rounds to the tolerance
            // itself could go either way.
            const QString figure = m.captured(4);
            const long double error = figure.toDouble();
            const long double tolerance = tolerances[p][i - 12];
            // Half a unit of the last shown digit. For 1.234E-0007 the exponent reads as -7, which
            // gives 5E-11, so the true error lies within that distance of the figure. Between the
            // two comparisons below, either verdict is accepted.
            const long double halfDigit = 0.0005L * std::pow(10.0L, figure.section(QLatin1Char('E'), 1).toInt());
            if (error > tolerance + halfDigit)
                QVERIFY2(m.captured(3) == QStringLiteral("Failed"), qPrintable(line));
            else if (error < tolerance - halfDigit)
                QVERIFY2(m.captured(3) == QStringLiteral("Passed"), qPrintable(line));
        }
    }
}

// QCoreApplication is enough, because the program under test runs as a process of its own. The
// arguments go on to Qt Test, so single tests can be named on the command line, and the result is
// 0 when all pass.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    RoutinesCommandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RoutinesCommandTest.moc"
