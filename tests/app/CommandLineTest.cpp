// The long options as a user or a script meets them: the program started as
// a process, on a machine without a display, in a folder of its own.
#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

const char* const ProgramPath = ARCCOS_BENCH_PATH;
constexpr int RunTimeoutMs = 30000;

using programrun::TRun;
using programrun::WaitsForFlock;

// Runs that measure as little as they can: one routine, few arguments.
const QStringList BenchmarkOfOne = {"--benchmark", "--min-time",         "0.001", "--mode", "throughput",
                                    "--filter",    "^ArcCos_RTL_IA32_1$"};
const QStringList ShortBenchmark = BenchmarkOfOne + QStringList{"--repetitions", "1"};
const QStringList AccuracyOfOne = {"--accuracy", "--precision", "double", "--filter", "^ArcCos_RTL_IA32_1$"};
const QStringList ShortAccuracy = AccuracyOfOne + QStringList{"--samples", "100"};

// The folder and its entries, with the targets of links, to see that
// nothing changed.
QStringList Entries(const QString& folder)
{
    QStringList entries;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        entries << entry.fileName() + (entry.isSymLink() ? " -> " + entry.symLinkTarget() : QString()) + " " +
                       QString::number(entry.size());
    return entries;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void helpListsTheSwitchesAndEveryOption();
    void versionIsTheProjectVersion();
    void unknownLongOptionIsAnError_data();
    void unknownLongOptionIsAnError();
    void wholeNumbersAreDecimal_data();
    void wholeNumbersAreDecimal();
    void longOptionManners_data();
    void longOptionManners();
    void resultsOnStandardOutputReadBack_data();
    void resultsOnStandardOutputReadBack();
    void markdownHoldsTheTablesFigures_data();
    void markdownHoldsTheTablesFigures();
    void platformThatCannotStartIsNoDisplay_data();
    void platformThatCannotStartIsNoDisplay();
    void accuracyRunMeasuresWithoutTheLock_data();
    void accuracyRunMeasuresWithoutTheLock();
    void resultFileIsCheckedBeforeTheMeasurement_data();
    void resultFileIsCheckedBeforeTheMeasurement();
    void benchmarkPlotIsAPicture_data();
    void benchmarkPlotIsAPicture();

private:
    // No display of any kind: what these options do must not need one.
    // Under root with asNobody, as the user nobody (root may write any
    // file), from a copy of the program that nobody may run.
    // environment: NAME=VALUE, set for this run.
    TRun run(const QStringList& arguments, bool asNobody = false, const QStringList& environment = {});

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> programDir_;
};

void CommandLineTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

TRun CommandLineTest::run(const QStringList& arguments, bool asNobody, const QStringList& environment)
{
    QProcess process;
    programrun::Prepare(process, QString::fromLatin1(ProgramPath), dir_->path(), arguments, environment);
    if (asNobody && geteuid() == 0) {
        if (!programDir_)
            programDir_ = std::make_unique<QTemporaryDir>();
        if (!programrun::AsNobody(process, *programDir_))
            return {};
        // nobody writes in the working folder too.
        QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeOther);
    }
    return programrun::Finish(process, RunTimeoutMs);
}

void CommandLineTest::helpListsTheSwitchesAndEveryOption()
{
    const TRun help = run({QStringLiteral("--help")});
    QCOMPARE(help.ExitCode, 0);
    QCOMPARE(help.Err, QByteArray());
    QVERIFY2(help.Out.startsWith("Usage: arccos-bench "), help.Out.constData());
    for (const char* expected :
         {"\n  /C ", "\n  /B ", "\n  /V ", "\n  --help ", "\n  --version ", "\n  --benchmark ", "\n  --repetitions N ",
          "\n  --mode MODE ", "\n  --min-time S ", "\n  --json FILE ", "\n  --csv FILE "})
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
    // A flag takes no value: given one, it is not taken as set.
    QTest::newRow("--version=false") << QStringList{"--version=false"} << QByteArray("--version takes no value");
    QTest::newRow("--benchmark=no") << QStringList{"--benchmark=no"} << QByteArray("--benchmark takes no value");
    QTest::newRow("--list=1") << QStringList{"--list=1"} << QByteArray("--list takes no value");
    // An empty FILE names no file; "--json=" does not take the next option
    // for its file. Should one of these run, it runs briefly.
    QTest::newRow("--json= before the command")
        << QStringList{"--json="} + ShortBenchmark << QByteArray("--json: FILE is empty");
    QTest::newRow("--json empty") << ShortBenchmark + QStringList{"--json", ""} << QByteArray("--json: FILE is empty");
    QTest::newRow("--csv=") << ShortBenchmark + QStringList{"--csv="} << QByteArray("--csv: FILE is empty");
    QTest::newRow("--markdown=") << ShortAccuracy + QStringList{"--markdown="}
                                 << QByteArray("--markdown: FILE is empty");
    // The picture's format is its name's extension, judged before the run.
    QTest::newRow("--plot of another format")
        << ShortBenchmark + QStringList{"--plot", "timing.jpg"}
        << QByteArray("--plot: the picture's FILE must end in .png, .pdf or .svg");
    QTest::newRow("--plot without an extension")
        << ShortBenchmark + QStringList{"--plot=timing"} << QByteArray("--plot: the picture's FILE");
    QTest::newRow("--plot=") << ShortBenchmark + QStringList{"--plot="} << QByteArray("--plot: FILE is empty");
    QTest::newRow("plot alone") << QStringList{"--plot", "timing.png"} << QByteArray("--plot requires --benchmark");
    QTest::newRow("--sequence empty") << QStringList{"--sequence", "", "--list"}
                                      << QByteArray("--sequence: FILE is empty");
    // Whole numbers are decimal: no hex, no exponent, no sign.
    QTest::newRow("hex samples") << AccuracyOfOne + QStringList{"--samples", "0x10"} << QByteArray("--samples");
    QTest::newRow("samples with an exponent")
        << AccuracyOfOne + QStringList{"--samples", "1e2"} << QByteArray("--samples");
    QTest::newRow("hex repetitions") << BenchmarkOfOne + QStringList{"--repetitions", "0x2"}
                                     << QByteArray("--repetitions");
    QTest::newRow("signed repetitions") << BenchmarkOfOne + QStringList{"--repetitions", "+2"}
                                        << QByteArray("--repetitions");
    // A worker's limit is seconds above 0, up to an hour.
    QTest::newRow("no worker limit") << QStringList{"--worker-limit", "0", "--list"}
                                     << QByteArray("--worker-limit: \"0\" is not seconds above 0");
    QTest::newRow("worker limit beyond an hour")
        << QStringList{"--worker-limit=3601", "--list"} << QByteArray("--worker-limit: \"3601\"");
    QTest::newRow("worker limit not a number")
        << QStringList{"--worker-limit", "5s", "--list"} << QByteArray("--worker-limit: \"5s\"");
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

// The first line of the table that holds a word, without the cells that
// change from run to run.
QByteArray LineWith(const QByteArray& out, const QByteArray& word)
{
    for (const QByteArray& line : out.split('\n'))
        if (line.contains(word))
            return line;
    return QByteArray();
}

void CommandLineTest::wholeNumbersAreDecimal_data()
{
    // An option's value with leading zeros, and the same number as written
    // plainly; the runs must agree on what was asked.
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QByteArray>("shownIn");  // a word of the output line that shows the number
    QTest::newRow("repetitions 010") << BenchmarkOfOne << "--repetitions"
                                     << "010"
                                     << "10" << QByteArray("repetitions of");
    QTest::newRow("repetitions 08") << BenchmarkOfOne << "--repetitions"
                                    << "08"
                                    << "8" << QByteArray("repetitions of");
    QTest::newRow("samples 010") << AccuracyOfOne << "--samples"
                                 << "010"
                                 << "10" << QByteArray("ArcCos_RTL_IA32_1");
}

void CommandLineTest::wholeNumbersAreDecimal()
{
    QFETCH(QStringList, command);
    QFETCH(QString, option);
    QFETCH(QString, given);
    QFETCH(QString, plain);
    QFETCH(QByteArray, shownIn);
    const TRun withZeros = run(command + QStringList{option, given});
    const TRun asWritten = run(command + QStringList{option, plain});
    QCOMPARE(withZeros.ExitCode, 0);
    QCOMPARE(asWritten.ExitCode, 0);
    const QByteArray shown = LineWith(asWritten.Out, shownIn);
    QVERIFY2(!shown.isEmpty(), asWritten.Out.constData());
    if (option == QStringLiteral("--repetitions"))
        QVERIFY2(shown.startsWith(plain.toUtf8() + " repetitions of"), shown.constData());
    // The accuracy row counts the arguments, samples among them; the
    // benchmark's header says how many repetitions it ran.
    const QByteArray line = LineWith(withZeros.Out, shownIn);
    if (option == QStringLiteral("--samples")) {
        QCOMPARE(line.simplified().split(' ').mid(0, 3), shown.simplified().split(' ').mid(0, 3));
    } else {
        // The header's wall time is the run's own, measured.
        const QRegularExpression wallTime(QStringLiteral(", [0-9.]+ s in all"));
        QCOMPARE(QString::fromUtf8(line).remove(wallTime), QString::fromUtf8(shown).remove(wallTime));
    }
}

void CommandLineTest::longOptionManners_data()
{
    // How a value may be written, and what a wrong one is told: a run that
    // is taken shows what it took in a line of its output; a wrong one
    // gets exactly the program's own message, and exit status 2.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");  // a line of stdout that holds it; "" for none at all
    QTest::addColumn<QByteArray>("err");  // the whole of stderr for status 2
    const QByteArray took = "";
    const QByteArray tryHelp = "\nTry 'arccos-bench --help' for more information.\n";
    const QStringList benchmark = {"--benchmark", "--mode",   "throughput",         "--repetitions",
                                   "1",           "--filter", "^ArcCos_RTL_IA32_1$"};
    const QStringList accuracy = {"--accuracy", "--samples", "5", "--filter", "^acos$"};
    const QByteArray perRow = " repetition of about 0.002 s per row";

    // Real numbers in any notation strtod reads; whole numbers decimal.
    for (const char* seconds : {"2e-3", "2E-3", ".002", "0.002", "+2e-3", "0x1.0624dd2f1a9fcp-9", "20e-4"})
        QTest::addRow("--min-time %s", seconds)
            << benchmark + QStringList{"--min-time", seconds} << 0 << perRow << took;
    // The last of a repeated option counts.
    QTest::newRow("--min-time twice") << benchmark + QStringList{"--min-time", "1", "--min-time=2e-3"} << 0 << perRow
                                      << took;
    QTest::newRow("--repetitions twice") << benchmark + QStringList{"--min-time", "2e-3", "--repetitions", "3"} +
                                                QStringList{"--repetitions", "1"}
                                         << 0 << perRow << took;
    QTest::newRow("--precision twice") << accuracy + QStringList{"--precision", "single", "--precision", "double"} << 0
                                       << QByteArray("acos (C library)  Double ") << took;
    QTest::newRow("--filter twice") << QStringList{"--filter", "acosf"} + accuracy +
                                           QStringList{"--precision", "double"}
                                    << 0 << QByteArray("acos (C library)  Double ") << took;
    // Words in any letter case, as the tables print them or louder.
    QTest::newRow("--precision Double") << accuracy + QStringList{"--precision", "Double"} << 0
                                        << QByteArray("acos (C library)  Double ") << took;
    QTest::newRow("--rounding Down,ZERO") << accuracy + QStringList{"--precision", "double", "--rounding", "Down,ZERO"}
                                          << 0 << QByteArray("Rounding: zero") << took;
    QTest::newRow("--precision DOUBLE") << accuracy + QStringList{"--precision=DOUBLE"} << 0
                                        << QByteArray("acos (C library)  Double ") << took;
    QTest::newRow("--mode Throughput") << QStringList{"--benchmark", "--mode", "Throughput", "--repetitions",      "1",
                                                      "--min-time",  "2e-3",   "--filter",   "^ArcCos_RTL_IA32_1$"}
                                       << 0 << QByteArray("throughput") << took;
    QTest::newRow("--function PRECISION Double")
        << QStringList{"--function", "libm.so.6:cos:Double", "--list", "--filter", "^cos$"} << 0
        << QByteArray("cos                Double     library function libm.so.6:cos") << took;

    // Wrong values: what was given and what is allowed, in the program's words.
    const QStringList accuracyOfOne = {"--accuracy", "--filter", "^acos$"};
    const auto wrong = [&](const char* name, const QStringList& arguments, const QByteArray& message) {
        QTest::newRow(name) << arguments << 2 << QByteArray() << "arccos-bench: " + message + tryHelp;
    };
    wrong("unknown precision", accuracyOfOne + QStringList{"--precision", "quad"},
          "--precision: \"quad\" is not one of single, double, extended");
    wrong("a wrong precision last", accuracyOfOne + QStringList{"--precision", "single", "--precision", "Quad"},
          "--precision: \"Quad\" is not one of single, double, extended");
    wrong("a wrong precision first", accuracyOfOne + QStringList{"--precision", "quad", "--precision", "single"},
          "--precision: \"quad\" is not one of single, double, extended");
    wrong("no precision", accuracyOfOne + QStringList{"--precision"},
          "--precision needs a value: one of single, double, extended");
    wrong("--precision=", accuracyOfOne + QStringList{"--precision="},
          "--precision: \"\" is not one of single, double, extended");
    wrong("unknown mode", benchmark + QStringList{"--mode", "fast"},
          "--mode: \"fast\" is not one of throughput, latency, both");
    wrong("time out of range", benchmark + QStringList{"--min-time", "1e3"},
          "--min-time: \"1e3\" is not a number of seconds above 0 and at most 60");
    wrong("time with a comma", benchmark + QStringList{"--min-time", "0,5"},
          "--min-time: \"0,5\" is not a number of seconds above 0 and at most 60");
    wrong("time not a number", benchmark + QStringList{"--min-time", "nan"},
          "--min-time: \"nan\" is not a number of seconds above 0 and at most 60");
    wrong("no time", benchmark + QStringList{"--min-time"},
          "--min-time needs a value: a number of seconds above 0 and at most 60");
    wrong("hex repetitions", benchmark + QStringList{"--repetitions", "0x10"},
          "--repetitions: \"0x10\" is not a whole number from 1 to 1000");
    wrong("repetitions with an exponent", benchmark + QStringList{"--repetitions", "1e2"},
          "--repetitions: \"1e2\" is not a whole number from 1 to 1000");
    wrong("samples with an exponent", accuracyOfOne + QStringList{"--samples", "1e3"},
          "--samples: \"1e3\" is not a whole number from 0 to 100000000");
    const QByteArray modes = "; MODES is a comma list of nearest, down, up, zero, or all";
    wrong("unknown rounding mode", accuracyOfOne + QStringList{"--rounding", "down,sideways"},
          "--rounding: \"sideways\" is not a rounding mode" + modes);
    wrong("an empty rounding mode", accuracyOfOne + QStringList{"--rounding", "up,"},
          "--rounding: \"up,\" has an empty rounding mode" + modes);
    wrong("--rounding=", accuracyOfOne + QStringList{"--rounding="},
          "--rounding: \"\" has an empty rounding mode" + modes);
    wrong("no file", benchmark + QStringList{"--json"}, "--json needs a value: a file name, or - for standard output");
    wrong("a filter that is no regular expression", QStringList{"--list", "--filter", "a{2"},
          "--filter: \"a{2\" is not an extended regular expression (Mismatched '{' and '}' in regular "
          "expression)");
    // The value of an option is the next argument, whatever it looks like.
    wrong("a value like an option", accuracyOfOne + QStringList{"--precision", "--json", "x.json"},
          "--precision: \"--json\" is not one of single, double, extended");
    // The results on standard output, once.
    QTest::newRow("--json - and --csv -")
        << benchmark + QStringList{"--min-time", "2e-3", "--json", "-", "--csv", "-"} << 2 << QByteArray()
        << QByteArray(
               "arccos-bench: --json and --csv both name standard output, where the two would mix; give one "
               "of them a file\n");
    QTest::newRow("--markdown - and --json -")
        << ShortAccuracy + QStringList{"--markdown", "-", "--json", "-"} << 2 << QByteArray()
        << QByteArray(
               "arccos-bench: --json and --markdown both name standard output, where the two would mix; give one "
               "of them a file\n");
}

void CommandLineTest::longOptionManners()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const TRun ran = run(arguments);
    QVERIFY2(ran.ExitCode == status, (QByteArray::number(ran.ExitCode) + ": " + ran.Err).constData());
    if (status == 2) {
        QCOMPARE(ran.Err, err);
        QCOMPARE(ran.Out, QByteArray());
    } else {
        QVERIFY2(!LineWith(ran.Out, out).isEmpty(), ran.Out.constData());
    }
    // Nothing named after a value: no file "-", no file "x.json".
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void CommandLineTest::resultsOnStandardOutputReadBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("key");       // a key of the JSON object that holds the results
    QTest::addColumn<QByteArray>("table");  // a line of the table, which goes to stderr
    const QStringList accuracy = ShortAccuracy;
    QTest::newRow("accuracy --json -") << accuracy + QStringList{"--json", "-"} << "rows"
                                       << QByteArray("ArcCos_RTL_IA32_1  Double");
    QTest::newRow("accuracy --json /dev/stdout")
        << accuracy + QStringList{"--json", "/dev/stdout"} << "rows" << QByteArray("ArcCos_RTL_IA32_1  Double");
    QTest::newRow("benchmark --json -, --csv a file") << ShortBenchmark + QStringList{"--json", "-", "--csv", "a.csv"}
                                                      << "benchmarks" << QByteArray("repetition of about");
}

// --json - into a pipe: standard output holds the JSON alone, which parses
// back, and the table goes to stderr; no file is made for "-".
void CommandLineTest::resultsOnStandardOutputReadBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, key);
    QFETCH(QByteArray, table);
    const TRun ran = run(arguments);
    QVERIFY2(ran.ExitCode == 0, ran.Err.constData());
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(ran.Out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + ran.Out));
    const QJsonArray results = json.object().value(key).toArray();
    QVERIFY2(!results.isEmpty(), ran.Out.constData());
    QVERIFY2(QJsonDocument(results.first().toObject()).toJson().contains("ArcCos_RTL_IA32_1"), ran.Out.constData());
    QVERIFY2(!LineWith(ran.Err, table).isEmpty(), ran.Err.constData());
    const QStringList made = QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(made, arguments.contains(QStringLiteral("a.csv")) ? QStringList{"a.csv"} : QStringList());
}

void CommandLineTest::markdownHoldsTheTablesFigures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("benchmark") << BenchmarkOfOne + QStringList{"--repetitions", "2"};
    QTest::newRow("accuracy") << ShortAccuracy;
}

// --markdown - of one run: the Markdown on standard output, the table on
// stderr, and each of the table's rows in the Markdown with the same
// figures and marks, in the same order; every row of the Markdown with its
// header's count of cells.
void CommandLineTest::markdownHoldsTheTablesFigures()
{
    QFETCH(QStringList, arguments);
    const TRun ran = run(arguments + QStringList{"--markdown", "-"});
    QVERIFY2(ran.ExitCode == 0, ran.Err.constData());
    QStringList shown, written;
    for (const QByteArray& line : ran.Err.split('\n'))
        if (line.startsWith("ArcCos_RTL_IA32_1 "))
            shown.append(QString::fromUtf8(line).simplified());
    qsizetype columns = -1;
    for (const QByteArray& line : ran.Out.split('\n')) {
        if (!line.startsWith("| "))
            continue;
        QVERIFY2(line.endsWith(" |") && !line.contains("\\|"), line.constData());
        const QStringList cells = QString::fromUtf8(line.mid(2, line.size() - 4)).split(QStringLiteral(" | "));
        if (columns < 0)
            columns = cells.size();
        QCOMPARE(cells.size(), columns);
        if (cells.first() == QStringLiteral("ArcCos_RTL_IA32_1"))
            written.append(cells.join(QLatin1Char(' ')).replace(QStringLiteral("\\*"), QStringLiteral("*")));
    }
    QVERIFY2(!shown.isEmpty(), ran.Err.constData());
    QCOMPARE(written, shown);
    QVERIFY2(ran.Out.startsWith(arguments.contains(QStringLiteral("--benchmark")) ? "- " : "| Routine |"),
             ran.Out.constData());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void CommandLineTest::platformThatCannotStartIsNoDisplay_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("needsADevice");  // one that would start where the device is there
    QTest::newRow("no such platform") << "arccos-bench-no-such-platform" << false;
    QTest::newRow("no such platform, then another") << "arccos-bench-no-such-platform;linuxfb" << true;
    QTest::newRow("eglfs") << "eglfs" << true;
    QTest::newRow("linuxfb") << "linuxfb" << true;
}

// Qt ends a program (abort, a core) whose platform cannot start. A platform
// named in QT_QPA_PLATFORM that cannot start here is no display: /V runs
// offscreen, and the window says that it cannot be shown.
void CommandLineTest::platformThatCannotStartIsNoDisplay()
{
    QFETCH(QString, platform);
    QFETCH(bool, needsADevice);
    if (needsADevice && (QFile::exists(QStringLiteral("/dev/fb0")) || QFile::exists(QStringLiteral("/dev/dri"))))
        QSKIP("this machine has a frame buffer or a GPU, where the platform may start");
    const QStringList environment{QStringLiteral("QT_QPA_PLATFORM=") + platform};

    const TRun window = run({}, false, environment);
    QCOMPARE(window.ExitCode, 1);
    QCOMPARE(window.Out, QByteArray());
    QVERIFY2(window.Err.startsWith("arccos-bench: no display") && window.Err.count('\n') == 1, window.Err.constData());
    QVERIFY2(window.Err.contains(platform.toUtf8()), window.Err.constData());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    const TRun validate = run({QStringLiteral("/V")}, false, environment);
    QCOMPARE(validate.ExitCode, 0);
    const QStringList logs = QDir(dir_->path()).entryList({QStringLiteral("ArcCos_*_Validation_*.txt")}, QDir::Files);
    QCOMPARE(logs.size(), 1);
    QFile log(dir_->filePath(logs.front()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().endsWith("\r\n\r\n"));
}

void CommandLineTest::accuracyRunMeasuresWithoutTheLock_data()
{
    // What a writer of the program holds: the file once it exists, its
    // folder while it is being made.
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("the file's lock") << true;
    QTest::newRow("the folder's lock, a new file") << false;
}

// The JSON file of --accuracy is checked before the run and written after
// it, and nothing is locked in between: with another writer holding the
// lock from the start, the whole table is printed, and only the write at
// the end waits. Standard output is a terminal, so each line of the table
// shows as it is printed rather than when the program ends.
void CommandLineTest::accuracyRunMeasuresWithoutTheLock()
{
    QFETCH(bool, fileExists);
    const QString json = dir_->filePath(QStringLiteral("results.json"));
    if (fileExists) {
        QFile old(json);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old results\n");
    }
    const QByteArray held = QFile::encodeName(fileExists ? json : dir_->path());
    const int lock = open(held.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(lock >= 0);
    QCOMPARE(flock(lock, LOCK_EX), 0);
    struct stat st;
    QCOMPARE(fstat(lock, &st), 0);

    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(terminal >= 0);
    QVERIFY(grantpt(terminal) == 0 && unlockpt(terminal) == 0);
    QProcess process;
    programrun::Prepare(process, QString::fromLatin1(ProgramPath), dir_->path(),
                        ShortAccuracy + QStringList{"--json", "results.json"});
    process.setStandardOutputFile(QString::fromLocal8Bit(ptsname(terminal)));
    process.start();
    QVERIFY(process.waitForStarted());
    // The minute keeps a broken program from hanging the test; the run
    // itself takes well under a second.
    bool waits = false;
    for (int i = 0; i < 3000 && !(waits = WaitsForFlock(process.processId(), st.st_ino)) &&
                    process.state() != QProcess::NotRunning;
         ++i)
        process.waitForFinished(20);
    QByteArray shown;
    char buffer[4096];
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, n);
    close(lock);
    QVERIFY2(waits, "the run did not wait for the lock at its end");
    // The table's last line, with the run's time: printed before the write.
    // "0.2 s on 15 threads.", or on one: "on 1 thread.".
    QVERIFY2(shown.contains("ArcCos_RTL_IA32_1") &&
                 QRegularExpression(QStringLiteral(" on \\d+ threads?\\.")).match(QString::fromUtf8(shown)).hasMatch(),
             shown.constData());

    QVERIFY(process.waitForFinished(RunTimeoutMs));
    close(terminal);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QFile written(json);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("ArcCos_RTL_IA32_1"));
}

void CommandLineTest::resultFileIsCheckedBeforeTheMeasurement_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("make");  // what stands at the file's name
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QByteArray>("reason");
    const QByteArray denied = "Permission denied";
    const QByteArray missing = "No such file or directory";
    QTest::newRow("accuracy, read-only file") << ShortAccuracy << "--json"
                                              << "read-only" << true << denied;
    QTest::newRow("accuracy, read-only file, as root") << ShortAccuracy << "--json"
                                                       << "read-only" << false << denied;
    QTest::newRow("accuracy, dangling link into a missing folder") << ShortAccuracy << "--json"
                                                                   << "dangling" << true << missing;
    QTest::newRow("benchmark, read-only file") << ShortBenchmark << "--json"
                                               << "read-only" << true << denied;
    QTest::newRow("benchmark, dangling link into a missing folder") << ShortBenchmark << "--json"
                                                                    << "dangling" << true << missing;
    QTest::newRow("benchmark csv, link to a read-only file") << ShortBenchmark << "--csv"
                                                             << "link to read-only" << true << denied;
    QTest::newRow("benchmark plot, read-only file") << ShortBenchmark << "--plot"
                                                    << "read-only" << true << denied;
    QTest::newRow("benchmark plot, dangling link into a missing folder") << ShortBenchmark << "--plot"
                                                                         << "dangling" << true << missing;
}

// What the write at the end would refuse is refused before anything is
// measured: no table on stdout, one line on stderr, nothing changed.
void CommandLineTest::resultFileIsCheckedBeforeTheMeasurement()
{
    QFETCH(QStringList, command);
    QFETCH(QString, option);
    QFETCH(QString, make);
    QFETCH(bool, asNobody);
    QFETCH(QByteArray, reason);
    // A picture's name must name its format.
    const QString name =
        option == QStringLiteral("--plot") ? QStringLiteral("results.png") : QStringLiteral("results.out");
    const QString path = dir_->filePath(name);
    if (make == QStringLiteral("dangling")) {
        QVERIFY(QFile::link("missing/" + name, path));
    } else {
        const QString file = make == QStringLiteral("read-only") ? path : dir_->filePath(QStringLiteral("real.out"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old results\n");
        old.close();
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        if (file != path)
            QVERIFY(QFile::link(QStringLiteral("real.out"), path));
    }
    const QStringList before = Entries(dir_->path());

    const TRun refused = run(command + QStringList{option, name}, asNobody);
    QCOMPARE(refused.ExitCode, 1);
    QCOMPARE(refused.Out, QByteArray());
    QCOMPARE(refused.Err, "arccos-bench: cannot write " + name.toUtf8() + ": " + reason + "\n");
    QCOMPARE(Entries(dir_->path()), before);
}

void CommandLineTest::benchmarkPlotIsAPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("PNG") << "timing.png" << QByteArray("\x89PNG\r\n\x1a\n", 8);
    QTest::newRow("PDF") << "timing.pdf" << QByteArray("%PDF-");
    QTest::newRow("SVG, upper case") << "timing.SVG" << QByteArray("<?xml");
}

// Without a display, beside the table and the JSON, which stay as they are.
void CommandLineTest::benchmarkPlotIsAPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    const TRun drawn = run(BenchmarkOfOne + QStringList{"--repetitions", "2", "--plot", name, "--json", "t.json"});
    QCOMPARE(drawn.ExitCode, 0);
    QCOMPARE(drawn.Err, QByteArray());
    for (const char* precision : {"Single", "Double", "Extended"})
        QVERIFY2(LineWith(drawn.Out, precision).startsWith("ArcCos_RTL_IA32_1"), drawn.Out.constData());
    QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("t.json"))));
    QFile file(dir_->filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.startsWith(magic), bytes.left(16).toHex().constData());
    if (magic == "<?xml") {
        QXmlStreamReader xml(bytes);
        QStringList texts;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
                texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // The rows and the panel are named in it.
        QVERIFY2(texts.contains(QStringLiteral("ArcCos_RTL_IA32_1")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("throughput")), qPrintable(texts.join(u'|')));
        QVERIFY(!texts.contains(QStringLiteral("latency")));
    }
    // The picture alone, no temporary file beside it.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"t.json", name}));
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CommandLineTest.moc"
