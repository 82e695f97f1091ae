// --accuracy as a user or a script meets it: the program started as a
// process without a display, the table on stdout and the JSON read back.
#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "accuracy/AccuracyText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Fixed at compile time by the build, so every test starts that one binary and no other found on
// the system's search path.
const char* const ProgramPath = ARCCOS_BENCH_PATH;
// Milliseconds, so 60 s, and it goes to each start of the program separately: the plot test starts
// two and may wait for both in turn.
constexpr int RunTimeoutMs = 60000;

using programrun::TRun;

}  // namespace

// Qt Test finds the private slots by name. A slot ending in _data fills the rows for the slot of
// the same name without the ending, and init() comes before every row. The rows share nothing but
// dir_, which is new each time, so they hold in any order.
class AccuracyCommandTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void tableAndJsonHoldEveryRow_data();
    void tableAndJsonHoldEveryRow();
    void wrongUseIsAnError_data();
    void wrongUseIsAnError();
    void jsonFileThatCannotBeWrittenStopsBeforeTheRun();
    void plotWritesTheProfilesInTheFormatOfTheName_data();
    void plotWritesTheProfilesInTheFormatOfTheName();
    void roundingModesAreBlocksOfTheTableJsonAndPicture();

private:
    TRun run(const QStringList& arguments);

    // The plot tests give the program a bare file name and then open it under this folder, so it
    // must also be the folder the process works in.
    std::unique_ptr<QTemporaryDir> dir_;
};

void AccuracyCommandTest::init()
{
    // The assignment deletes the folder of the row before, with its files, so no test can read a
    // picture or JSON left by another. If the check below fails, Qt Test does not go on to the
    // test itself.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

TRun AccuracyCommandTest::run(const QStringList& arguments)
{
    return programrun::Run(QString::fromLatin1(ProgramPath), dir_->path(), arguments, RunTimeoutMs);
}

void AccuracyCommandTest::tableAndJsonHoldEveryRow_data()
{
    // precision is the spelling the command line takes; word is the one expected in the JSON and
    // in the text after the table.
    QTest::addColumn<QString>("precision");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("suffix");  // the library routine's name
    QTest::newRow("double") << "double"
                            << "Double"
                            << "acos (C library)";
    QTest::newRow("extended") << "extended"
                              << "Extended"
                              << "acosl (C library)";
}

void AccuracyCommandTest::tableAndJsonHoldEveryRow()
{
    QFETCH(QString, precision);
    QFETCH(QString, word);
    QFETCH(QString, suffix);
    const QString jsonPath = dir_->filePath(QStringLiteral("accuracy.json"));
    // The precision is joined to its option with = here and follows as a word of its own in the
    // other tests, so both spellings are covered.
    const TRun r = run({QStringLiteral("--accuracy"), QStringLiteral("--precision=") + precision,
                        QStringLiteral("--samples"), QStringLiteral("1000"), QStringLiteral("--json"), jsonPath});
    QCOMPARE(r.ExitCode, 0);
    // Not a terminal: no progress line.
    QCOMPARE(r.Err, QByteArray());

    const QList<QByteArray> lines = r.Out.split('\n');
    // At least seven pieces: the heading, five routines and something after them. The loop below
    // reads up to lines[5] and relies on this.
    QVERIFY(lines.size() > 6);
    QVERIFY2(lines[0].startsWith("Routine "), lines[0].constData());
    const QStringList names = {"ArcCos_RTL_IA32_1", "ArcCos_QV_IA32_1", "ArcCos_HRB_IA32_1", "ArcCos_PLW_IA32_1",
                               suffix};

    QFile file(jsonPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject context = document.object().value("context").toObject();
    // toString() gives an empty string for a missing key and for a value that is no string, so
    // this one check catches both.
    for (const char* key : {"program_version", "cpu", "date", "reference"})
        QVERIFY2(!context.value(key).toString().isEmpty(), key);
    QVERIFY(context.value("program_version").toString().startsWith("arccos-bench "));
    QVERIFY(context.value("arguments_method").toObject().value(word).toString().contains("MPFR"));

    const QJsonArray rows = document.object().value("rows").toArray();
    // Checked before the loop, which uses i as an index into names as well.
    QCOMPARE(rows.size(), names.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        QCOMPARE(row.value("routine").toString(), names[i]);
        QCOMPARE(row.value("precision").toString(), word);
        for (const char* key : {"arguments", "max_ulp", "not_correctly_rounded", "mpfr_evaluations"})
            QVERIFY2(row.value(key).isDouble(), key);
        // More than --samples asked for, as the set also holds points that do not come from that
        // number.
        QVERIFY(row.value("arguments").toDouble() > 1000);
        // The classes of the arguments add up to them.
        double classes = 0;
        for (const QJsonValue c : row.value("classes").toObject())
            classes += c.toObject().value("arguments").toDouble();
        QCOMPARE(classes, row.value("arguments").toDouble());
        // The C library's routine returns its own precision: no unrounded figures.
        const bool cForm = i == rows.size() - 1;
        QCOMPARE(row.value("form").toString(), QString::fromLatin1(cForm ? "C" : "x87"));
        // A missing key is undefined, not null, so the C library's row has to carry these keys
        // with an explicit null.
        for (const char* key : {"unrounded_max_ulp", "unrounded_max_ulp_argument_hex", "unrounded_max_ulp_argument"})
            QVERIFY2(row.value(key).isNull() == cForm, key);
        const QString hex = row.value("max_ulp_argument_hex").toString();
        QVERIFY2(hex.startsWith("0x"), qPrintable(hex));
        // The value, every digit of it in a string, and the bit pattern
        // are the same argument.
        QVERIFY(row.value("max_ulp_argument").isString());
        const QByteArray decimal = row.value("max_ulp_argument").toString().toLatin1();
        if (word == "Double") {
            bool ok = false;
            // mid(2) drops the 0x; the remaining digits are the 64 bits of the double.
            const std::uint64_t bits = hex.mid(2).toULongLong(&ok, 16);
            QVERIFY(ok);
            QCOMPARE(std::strtod(decimal.constData(), nullptr), std::bit_cast<double>(bits));
        } else {
            // 0x and 20 hex digits of 4 bits each: the 80 bits of the x87 format.
            QCOMPARE(hex.size(), 22);
            // The comparison goes the other way round than for Double: 80 bits fit no 64-bit
            // integer, so the decimal is parsed and written as hex again, and the two texts are
            // compared.
            const long double x = std::strtold(decimal.constData(), nullptr);
            QCOMPARE(QString::fromStdString(accuracy::ArgumentHex(TPrecision::Extended, x)), hex);
        }
        // Its profile: 1,024 bins in x with their 1,025 edges, the bins
        // near each end, and in them the row's largest error.
        const QJsonObject profile = row.value("profile").toObject();
        const QJsonArray inX = profile.value("in_x").toObject().value("max_ulp").toArray();
        QCOMPARE(inX.size(), 1024);
        QCOMPARE(profile.value("in_x").toObject().value("edges").toArray().size(), 1025);
        double largest = 0;
        // A bin without a number counts as 0 and so cannot become the largest.
        for (const QJsonValue v : inX)
            largest = std::max(largest, v.toDouble());
        QCOMPARE(largest, row.value("max_ulp").toDouble());
        // 53 and 64 are the significand bits of the two formats, which gives 4 * 52 = 208 bins at
        // each end for Double and 4 * 63 = 252 for Extended.
        for (const char* end : {"near_plus_one", "near_minus_one"})
            QCOMPARE(profile.value(end).toObject().value("max_ulp").toArray().size(),
                     4 * ((word == "Double" ? 53 : 64) - 1));
        // The table's line of the same row shows the same figures.
        const QByteArray line = lines[1 + i];
        QVERIFY2(line.startsWith(names[i].toLatin1()), line.constData());
        // Four decimals, as the table prints them. The blanks around the figure in the search keep
        // 0.5000 from being found inside 10.5000.
        const QByteArray ulps = QByteArray::number(row.value("max_ulp").toDouble(), 'f', 4);
        QVERIFY2(line.contains(" " + ulps + " "), (line + " / " + ulps).constData());
        QVERIFY2(line.contains(" " + hex.toLatin1() + " "), line.constData());
        const QByteArray wrong = QByteArray::number(row.value("not_correctly_rounded").toInteger());
        QVERIFY2(line.contains(" " + wrong + " "), line.constData());
    }
    // How the arguments were chosen follows the table.
    QVERIFY(r.Out.contains(word.toLatin1() + ": the validation sweep's points"));
}

void AccuracyCommandTest::wrongUseIsAnError_data()
{
    // Each row is a whole command line. All must end alike: exit code 2, nothing on stdout and a
    // pointer to --help on stderr.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown precision") << QStringList{"--accuracy", "--precision", "quad"};
    QTest::newRow("samples without --accuracy") << QStringList{"--samples", "10"};
    QTest::newRow("samples not a number") << QStringList{"--accuracy", "--samples", "many"};
    QTest::newRow("samples beyond the largest set") << QStringList{"--accuracy", "--samples", "100000001"};
    QTest::newRow("samples negative") << QStringList{"--accuracy", "--samples=-1"};
    QTest::newRow("json without a file") << QStringList{"--accuracy", "--json"};
    // Refused before anything is measured: the run would take seconds.
    QTest::newRow("plot of no picture format") << QStringList{"--accuracy", "--plot", "profile.bmp"};
    QTest::newRow("plot without an extension") << QStringList{"--accuracy", "--plot", "profile"};
    QTest::newRow("plot without a file") << QStringList{"--accuracy", "--plot"};
}

void AccuracyCommandTest::wrongUseIsAnError()
{
    QFETCH(QStringList, arguments);
    const TRun r = run(arguments);
    // 2 stands for a wrong command line; a file that cannot be written gives 1, so a script can
    // tell them apart.
    QCOMPARE(r.ExitCode, 2);
    QCOMPARE(r.Out, QByteArray());
    QVERIFY2(r.Err.contains("--help"), r.Err.constData());
}

void AccuracyCommandTest::jsonFileThatCannotBeWrittenStopsBeforeTheRun()
{
    // A folder where the file would go, and a file in a folder that is not there.
    for (const QString& path : {dir_->path(), dir_->filePath(QStringLiteral("missing/accuracy.json"))}) {
        const TRun r = run({"--accuracy", "--precision", "double", "--json", path});
        QCOMPARE(r.ExitCode, 1);
        // Not even the table's heading may have been printed by then.
        QCOMPARE(r.Out, QByteArray());
        QVERIFY2(r.Err.startsWith("arccos-bench: "), r.Err.constData());
        QVERIFY2(r.Err.contains(path.toLocal8Bit()), r.Err.constData());
    }
}

void AccuracyCommandTest::plotWritesTheProfilesInTheFormatOfTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");  // empty: an SVG document
    // The length is that of the signature: 0x89, the three letters, CR, LF, 0x1A, LF.
    QTest::newRow("png") << "profile.png" << QByteArray("\x89PNG\r\n\x1a\n", 8);
    // The capitals show that the extension's case does not matter.
    QTest::newRow("pdf") << "profile.PDF" << QByteArray("%PDF-");
    QTest::newRow("svg") << "profile.svg" << QByteArray();
}

// Without a display, as a script runs it: the table as without --plot, and
// the picture in the file.
void AccuracyCommandTest::plotWritesTheProfilesInTheFormatOfTheName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    // The reference for the table below. Comparing the two works only because the same options
    // give the same figures on every run.
    const TRun plain = run({"--accuracy", "--precision", "double", "--samples", "300"});
    const TRun r = run({"--accuracy", "--precision", "double", "--samples", "300", "--plot", name});
    QCOMPARE(r.ExitCode, 0);
    QCOMPARE(r.Err, QByteArray());
    // Cuts at the first blank line, so what the program prints after the table is not compared.
    const auto table = [](const QByteArray& out) { return out.left(out.indexOf("\n\n")); };
    QCOMPARE(table(r.Out), table(plain.Out));
    QFile file(dir_->filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (!magic.isEmpty()) {
        QVERIFY2(bytes.startsWith(magic), bytes.left(16).toHex().constData());
        return;
    }
    QXmlStreamReader svg(bytes);
    QString root;
    int texts = 0;
    // atEnd() also turns true on malformed XML, so the loop ends there and hasError() has to be
    // asked afterwards.
    while (!svg.atEnd())
        if (svg.readNext() == QXmlStreamReader::StartElement) {
            if (root.isEmpty())
                root = svg.name().toString();
            texts += svg.name() == QStringLiteral("text") ? 1 : 0;
        }
    QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
    QCOMPARE(root, QStringLiteral("svg"));
    // The labels must be text elements, not drawn outlines; a routine's name can then be found in
    // the raw bytes.
    QVERIFY(texts > 0);
    // The legend names the routines.
    QVERIFY(bytes.contains("ArcCos_HRB_IA32_1"));
}

// Two directed modes: a block of the table each, in the order of the
// table of modes, every JSON row with its mode and wrong-side count, and a
// band of the picture each, titled with its mode.
void AccuracyCommandTest::roundingModesAreBlocksOfTheTableJsonAndPicture()
{
    const QString jsonPath = dir_->filePath(QStringLiteral("modes.json"));
    // Given as up,down but expected as down, then up: the output's order must not follow the
    // command line.
    const TRun r = run({"--accuracy", "--precision", "double", "--samples", "300", "--rounding", "up,down", "--json",
                        jsonPath, "--plot", "modes.svg"});
    QCOMPARE(r.ExitCode, 0);
    const qsizetype down = r.Out.indexOf("Rounding: down ");
    // The search includes the blank line that parts the blocks. If it is not found, up is -1 and
    // the check up > down fails, as down is 0.
    const qsizetype up = r.Out.indexOf("\n\nRounding: up ");
    QVERIFY2(r.Out.startsWith("Rounding: down ") && up > down, r.Out.constData());
    QVERIFY(!r.Out.contains("Rounding: nearest"));
    // One heading with the wrong-side column for each block.
    QCOMPARE(r.Out.count("Not correctly rounded  Wrong side"), 2);

    QFile file(jsonPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).object().value("rows").toArray();
    // Two modes of five routines each: rows 0 to 4 are down, 5 to 9 up.
    QCOMPARE(rows.size(), 10);
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        QCOMPARE(row.value("rounding").toString(), i < 5 ? QStringLiteral("down") : QStringLiteral("up"));
        QVERIFY(row.value("wrong_side").isDouble());
        // A result on the wrong side of the exact value is not correctly rounded either, so the
        // first count cannot exceed the second.
        QVERIFY(row.value("wrong_side").toDouble() <= row.value("not_correctly_rounded").toDouble());
    }

    QFile picture(dir_->filePath(QStringLiteral("modes.svg")));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    const QByteArray svg = picture.readAll();
    QVERIFY(svg.contains("Double, rounding down"));
    QVERIFY(svg.contains("Double, rounding up"));
    // Needs the two checks above: indexOf() gives -1 for a missing title, which would pass as
    // coming first.
    QVERIFY(svg.indexOf("Double, rounding down") < svg.indexOf("Double, rounding up"));
}

// Makes a QCoreApplication instead of a GUI one, so the test itself needs no display either.
QTEST_GUILESS_MAIN(AccuracyCommandTest)
#include "AccuracyCommandTest.moc"
