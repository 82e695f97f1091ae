#include "report/ReportOrdering.h"

#include <charconv>

int NthCharPos(const std::string& text, char ch, int n)
{
    int count = 0;
    const int length = static_cast<int>(text.size());
    for (int i = 0; i < length; ++i) {
        if (text[i] != ch)
            continue;
        ++count;
        if (i == length - 1)
            return -1;
        if (count == n)
            return i + 1;
    }
    return -1;
}

std::string PrecisionField(const std::string& line)
{
    const int second = NthCharPos(line, '\t', 2);
    if (second < 0)
        return {};
    // A second tab before the last character implies a first one before it.
    const int first = NthCharPos(line, '\t', 1);
    return line.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(second - first - 1));
}

std::string RuntimeField(const std::string& line)
{
    const std::size_t lastTab = line.rfind('\t');
    return lastTab == std::string::npos ? line : line.substr(lastTab + 1);
}

std::optional<double> RuntimeFieldValue(const std::string& field)
{
    const std::size_t start = !field.empty() && field[0] == '-' ? 1 : 0;
    if (field.size() == start)
        return std::nullopt;
    for (std::size_t i = start; i < field.size(); ++i)
        if (field[i] < '0' || field[i] > '9')
            return std::nullopt;
    // Digits only, so the conversion cannot stop early; from_chars does not
    // depend on the locale.
    double value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

namespace {

// Extended before Double before Single; 0 for any other field, which takes
// part in no exchange.
int PrecisionRank(const std::string& field)
{
    if (field == "Extended")
        return 1;
    if (field == "Double")
        return 2;
    if (field == "Single")
        return 3;
    return 0;
}

// Whether b belongs before a by run time: a timed line before a line without
// a number, and among timed lines the strictly faster one first.
bool RunsBefore(const std::optional<double>& b, const std::optional<double>& a)
{
    if (!b)
        return false;
    if (!a)
        return true;
    return *b < *a;
}

}  // namespace

void SortReportByPrecision(IReportLines& report)
{
    bool exchanged;
    do {
        exchanged = false;
        const int n = report.Count();
        for (int i = 0; i + 1 < n; ++i) {
            const int rankA = PrecisionRank(PrecisionField(report.Line(i)));
            const int rankB = PrecisionRank(PrecisionField(report.Line(i + 1)));
            if (rankA != 0 && rankB != 0 && rankB < rankA) {
                report.Exchange(i, i + 1);
                exchanged = true;
            }
        }
    } while (exchanged);
}

void SortReportByRuntime(IReportLines& report)
{
    bool exchanged;
    do {
        exchanged = false;
        const int n = report.Count();
        for (int i = 0; i + 1 < n; ++i) {
            const std::string a = report.Line(i);
            const std::string b = report.Line(i + 1);
            const std::optional<double> runtimeA = RuntimeFieldValue(RuntimeField(a));
            const std::optional<double> runtimeB = RuntimeFieldValue(RuntimeField(b));
            if (RunsBefore(runtimeB, runtimeA) && PrecisionField(a) == PrecisionField(b)) {
                report.Exchange(i, i + 1);
                exchanged = true;
            }
        }
    } while (exchanged);
}
