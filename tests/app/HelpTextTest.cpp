// The layout of --help: every long option listed where help2man and a reader
// look for it, descriptions folded to the terminal's width.
#include "CommandLine.h"
#include "HelpFormatter.h"

#include <QTest>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Tests the help output at two levels. entryLayout and valueWords hand single entries and options
// to the formatter and compare the result character for character. everyLongOptionHasAnEntry and
// linesFitTheTerminal take the program's whole HelpText(), split into lines here, and check rules
// that hold whatever the options are. The expected layouts are built from HelpDescriptionColumn
// and follow it if it moves, but the long-name and folding rows are worked out for a column of 24.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops the newline and yields no extra empty line for a final one: "a\n\nb\n" gives
    // "a", "" and "b".
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

class HelpTextTest : public QObject {
    Q_OBJECT

private slots:
    void entryLayout_data();
    void entryLayout();
    void valueWords();
    void everyLongOptionHasAnEntry();
    void linesFitTheTerminal();
};

void HelpTextTest::entryLayout_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    const QString column(HelpDescriptionColumn, u' ');
    const QString word10 = QStringLiteral("abcdefghij");
    QString words;    // eight words of ten letters: 87 columns from the description column
    QString wrapped;  // the first five on the first line (24 + 54 = 78), three on the next
    for (int i = 0; i < 8; ++i)
        words += (i ? QStringLiteral(" ") : QString()) + word10;
    wrapped = QStringLiteral("  --x") + QString(HelpDescriptionColumn - 5, u' ') + QStringList(5, word10).join(u' ') +
              u'\n' + column + QStringList(3, word10).join(u' ') + u'\n';

    // The three spaces in the description come out as one: a run of blanks counts as a single word
    // break.
    QTest::newRow("beside the name") << QStringLiteral("  --help") << QStringLiteral("print   this help")
                                     << QStringLiteral("  --help") + QString(HelpDescriptionColumn - 8, u' ') +
                                            QStringLiteral("print this help\n");
    // The name with its indent is 24 characters, which leaves no gap before the description, so
    // that starts on a line of its own.
    QTest::newRow("name reaches the column")
        << QStringLiteral("  --a-rather-long-name N") << QStringLiteral("what it does")
        << QStringLiteral("  --a-rather-long-name N\n") + column + QStringLiteral("what it does\n");
    QTest::newRow("folded between words") << QStringLiteral("  --x") << words << wrapped;
    // 24 + 70 = 94 columns: the word moves to a new line but is neither cut nor dropped.
    QTest::newRow("a word too long for a line stays whole")
        << QStringLiteral("  --x") << QStringLiteral("a ") + QString(70, u'w')
        << QStringLiteral("  --x") + QString(HelpDescriptionColumn - 5, u' ') + QStringLiteral("a\n") + column +
               QString(70, u'w') + u'\n';
    // Without a description the name gets no padding, so the line has no trailing blanks.
    QTest::newRow("no description") << QStringLiteral("  --x") << QString() << QStringLiteral("  --x\n");
}

void HelpTextTest::entryLayout()
{
    QFETCH(QString, left);
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(FormatHelpEntry(left.toStdString(), description.toStdString())), expected);
}

void HelpTextTest::valueWords()
{
    // The app owns the options the table points to, so it must outlive the loop. Nothing is
    // parsed; the variables only give the options their types.
    CLI::App app;
    bool flag = false;
    int count = 0;
    std::string text;
    std::string precision;
    const struct {
        CLI::Option* Option;
        const char* Expected;
    } cases[] = {
        {app.add_flag("--flag", flag), ""},
        {app.add_option("--count", count), " INT"},
        {app.add_option("--file", text)->type_name("FILE"), " FILE"},
        {app.add_option("--precision", precision)->check(CLI::IsMember({"single", "double"})), " {single,double}"},
    };
    const THelpFormatter formatter("");
    for (const auto& c : cases)
        QCOMPARE(QString::fromStdString(formatter.make_option_opts(c.Option)), QString::fromLatin1(c.Expected));
}

void HelpTextTest::everyLongOptionHasAnEntry()
{
    const std::vector<std::string> lines = Lines(HelpText());
    const std::vector<std::string> names = LongOptionNames();
    // An empty list would let the loop below succeed without checking anything.
    QVERIFY(names.size() >= 2);
    for (const std::string& name : names) {
        bool found = false;
        for (const std::string& line : lines) {
            const std::string head = "  " + name;
            // The name must end the line or be followed by a space, or else --run would be found
            // in the entry of --run-all.
            if (line.compare(0, head.size(), head) == 0 && (line.size() == head.size() || line[head.size()] == ' '))
                found = true;
        }
        QVERIFY2(found, name.c_str());
    }
    // CLI11's own notes stay out: the headings tell which option needs which.
    for (const std::string& line : lines) {
        QVERIFY2(line.find("Needs:") == std::string::npos, line.c_str());
        QVERIFY2(line.find("Excludes:") == std::string::npos, line.c_str());
    }
    // Nor do a validator's words ("N:UINT in [0 - 100]"): after an option's
    // name comes one value word, in capitals (a list's with "...") or as its
    // set, then the text.
    for (const std::string& line : lines) {
        if (line.compare(0, 4, "  --") != 0)
            continue;
        // The search starts after the two-space indent. In "  --count INT" the name ends at 9 and
        // the word runs from 10 to the end.
        const std::size_t nameEnd = line.find(' ', 2);
        if (nameEnd == std::string::npos || line.compare(nameEnd, 2, "  ") == 0)
            continue;
        // If the word ends the line this is npos, and the length computed from it is so large that
        // substr takes the rest of the line.
        const std::size_t wordEnd = line.find(' ', nameEnd + 1);
        std::string word = line.substr(nameEnd + 1, wordEnd - nameEnd - 1);
        // A list of values is its word and "...": --compare FILE...
        if (word.size() > 3 && word.compare(word.size() - 3, 3, "...") == 0)
            word.resize(word.size() - 3);
        const bool capitals =
            !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
        const bool set = word.size() > 2 && word.front() == '{' && word.back() == '}';
        QVERIFY2(capitals || set, line.c_str());
        // One space and more text after the value word fails here, which is how "UINT in [0 -
        // 100]" would be caught.
        QVERIFY2(wordEnd == std::string::npos || line.compare(wordEnd, 2, "  ") == 0, line.c_str());
    }
}

void HelpTextTest::linesFitTheTerminal()
{
    // size() counts bytes, so a character outside ASCII counts as more than one column.
    for (const std::string& line : Lines(HelpText()))
        QVERIFY2(line.size() <= HelpLineWidth, line.c_str());
}

QTEST_APPLESS_MAIN(HelpTextTest)

#include "HelpTextTest.moc"
