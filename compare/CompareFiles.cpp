/*
 * Turns a benchmark or accuracy JSON file into a TResultFile whose rows are keyed by routine,
 * precision and mode. ReadResultFile loads the bytes; ParseResultFile tells the two kinds apart by
 * their arrays and hands the rows to ReadBenchmarks or ReadAccuracyRows, both of which store them
 * through AddRow. The small readers at the top treat a missing or null member as absent and a
 * member of the wrong type as an error. Anything unacceptable ends in Refuse, so a caller gets a
 * complete result or an EInputError that begins with the file's name.
 */
#include "compare/CompareFiles.h"

#include "platform/CLocaleFormat.h"
#include "statistics/BenchmarkStatistics.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace compare {
namespace {

using TJson = nlohmann::json;

// Being noreturn, it lets callers use an optional or an iterator right after the check that calls
// it, with no else branch.
[[noreturn]] void Refuse(const std::string& file, const std::string& why) { throw EInputError(file + ": " + why); }

// The member's text, or "" where it is missing or null; anything else is
// a file of another shape.
std::string TextOf(const std::string& file, const TJson& object, const char* key, const std::string& where)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (!found->is_string())
        Refuse(file, where + "\"" + key + "\" is not a text");
    return found->get<std::string>();
}

// A missing or null count reads as 0, so the caller cannot tell it from a written 0. The parser
// marks only non-negative integers as unsigned, so -1, 3.0 and 1e3 are all refused.
std::uint64_t CountOf(const std::string& file, const TJson& object, const char* key, const std::string& where)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return 0;
    if (!found->is_number_unsigned())
        Refuse(file, where + "\"" + key + "\" is not a whole number");
    return found->get<std::uint64_t>();
}

// Unlike CountOf, it keeps absence apart from 0: nullopt means the file gives no figure.
std::optional<double> NumberOf(const std::string& file, const TJson& object, const char* key, const std::string& where)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_number())
        Refuse(file, where + "\"" + key + "\" is not a number");
    return found->get<double>();
}

// A row that is there once: the same routine, precision and mode twice
// would leave open which one to compare.
void AddRow(TResultFile& result, TFileRow row)
{
    // Matters for accuracy rows, which arrive as the file lists them; benchmark entries with one
    // key have already been merged by ReadBenchmarks.
    for (const TFileRow& other : result.Rows)
        if (other.Key == row.Key)
            Refuse(result.Name, "the row " + RowName(row.Key) + " appears twice");
    result.Rows.push_back(std::move(row));
}

// Nanoseconds per time unit, as Google Benchmark names its units.
std::optional<double> NanosecondsPer(const std::string& unit)
{
    // An entry without a unit counts as nanoseconds; an unknown unit gives nullopt, which the
    // caller refuses.
    if (unit.empty() || unit == "ns")
        return 1.0;
    if (unit == "us")
        return 1e3;
    if (unit == "ms")
        return 1e6;
    if (unit == "s")
        return 1e9;
    return std::nullopt;
}

// Joins whatever the context offers into one processor text, leaving out what is absent: host
// "box", 8 CPUs and 3600 MHz give "host box, 8 processors, 3600 MHz", and without a host the text
// starts at "8 processors". The method of the core clock is read only when the clock itself is
// there.
TFileContext BenchmarkContext(const std::string& file, const TJson& context)
{
    TFileContext out;
    out.Date = TextOf(file, context, "date", "the context's ");
    const std::string host = TextOf(file, context, "host_name", "the context's ");
    const std::optional<double> cpus = NumberOf(file, context, "num_cpus", "the context's ");
    const std::optional<double> mhz = NumberOf(file, context, "mhz_per_cpu", "the context's ");
    std::string processor = host.empty() ? std::string() : "host " + host;
    if (cpus)
        processor += (processor.empty() ? "" : ", ") + platform::FormatInCLocale("%.0f processors", *cpus);
    if (mhz)
        processor += (processor.empty() ? "" : ", ") + platform::FormatInCLocale("%.0f MHz", *mhz);
    out.Processor = processor;
    if (const std::optional<double> core = NumberOf(file, context, "core_clock_mhz", "the context's ")) {
        out.CoreClock = platform::FormatInCLocale("%.1f MHz", *core);
        const std::string method = TextOf(file, context, "core_clock_method", "the context's ");
        if (!method.empty())
            out.CoreClock += " (" + method + ")";
    }
    return out;
}

// A row while its entries are still being gathered. The file's own median waits beside it, because
// it counts only if no single repetition turns up, which is known only after the last entry.
struct TBenchmarkEntry {
    TFileRow Row;
    std::optional<double> AggregateMedian;
};

// Works in two passes. The first sorts the entries by key, so that the repetitions and aggregates
// of one routine meet in one row, in order of first appearance; the second settles each row's
// median and adds it to the result.
void ReadBenchmarks(TResultFile& result, const TJson& benchmarks)
{
    const std::string& file = result.Name;
    std::vector<TBenchmarkEntry> entries;
    for (std::size_t i = 0; i < benchmarks.size(); ++i) {
        const TJson& entry = benchmarks[i];
        const std::string where = "benchmark " + std::to_string(i + 1) + "'s ";
        if (!entry.is_object())
            Refuse(file, "benchmark " + std::to_string(i + 1) + " is not an object");
        // Google Benchmark adds a suffix such as "_median" to an aggregate's name but not to its
        // run_name, so run_name is what puts aggregates and repetitions under the same key.
        std::string runName = TextOf(file, entry, "run_name", where);
        if (runName.empty())
            runName = TextOf(file, entry, "name", where);
        // ROUTINE/PRECISION/MODE: the routine's own name may hold a "/".
        const std::size_t modeAt = runName.rfind('/');
        // Searching from the right leaves extra slashes to the routine: "a/b/Double/latency" has
        // modeAt 10 and precisionAt 3, giving "a/b", "Double" and "latency". A slash at position 0
        // is ruled out first, since modeAt - 1 would wrap round and search the whole text.
        const std::size_t precisionAt =
            modeAt == std::string::npos || modeAt == 0 ? std::string::npos : runName.rfind('/', modeAt - 1);
        if (precisionAt == std::string::npos || precisionAt == 0)
            Refuse(file,
                   "benchmark " + std::to_string(i + 1) + " is not named ROUTINE/PRECISION/MODE: \"" + runName + "\"");
        const std::optional<TPrecision> precision =
            FindPrecision(runName.substr(precisionAt + 1, modeAt - precisionAt - 1));
        if (!precision)
            Refuse(file,
                   "benchmark " + std::to_string(i + 1) + " has no precision the program knows: \"" + runName + "\"");
        const TRowKey key{runName.substr(0, precisionAt), *precision, runName.substr(modeAt + 1)};

        // Looked up afresh for each entry, because push_back may move the elements and leave an
        // older pointer dangling.
        TBenchmarkEntry* row = nullptr;
        for (TBenchmarkEntry& e : entries)
            if (e.Row.Key == key)
                row = &e;
        if (row == nullptr) {
            entries.push_back({});
            row = &entries.back();
            row->Row.Key = key;
        }
        // A failed entry marks its row and adds no time; its unit and time are not even looked at.
        // Other repetitions of the same row still count, so a row can carry both an error and a
        // median.
        const auto failed = entry.find("error_occurred");
        if (failed != entry.end() && failed->is_boolean() && failed->get<bool>()) {
            row->Row.Error = TextOf(file, entry, "error_message", where);
            if (row->Row.Error.empty())
                row->Row.Error = "failed";
            continue;
        }
        // Unit and time are checked before the run type, so a bad unit refuses the file even in an
        // aggregate that is not used.
        const std::optional<double> perUnit = NanosecondsPer(TextOf(file, entry, "time_unit", where));
        if (!perUnit)
            Refuse(file, where + "\"time_unit\" is none of ns, us, ms, s");
        const std::optional<double> time = NumberOf(file, entry, "real_time", where);
        if (time && !(*time >= 0))
            Refuse(file, where + "\"real_time\" is below 0");
        const std::string type = TextOf(file, entry, "run_type", where);
        if (type == "aggregate") {
            // Other aggregates, such as the mean, are passed over. The median is converted like a
            // repetition: 1.5 with unit "us" is stored as 1500 ns.
            if (TextOf(file, entry, "aggregate_name", where) == "median" && time)
                row->AggregateMedian = *time * *perUnit;
        } else if (type == "iteration" || type.empty()) {
            // A repetition too short to time has no time (null): it is
            // not there to compare.
            if (time)
                row->Row.Benchmark.Repetitions.push_back(*time * *perUnit);
        } else {
            Refuse(file, where + "\"run_type\" is neither iteration nor aggregate");
        }
    }
    // A median worked out from the repetitions wins over the one the file states. A row with
    // neither gets an error text, unless a failed entry has already given it one.
    for (TBenchmarkEntry& e : entries) {
        TBenchmarkFigures& figures = e.Row.Benchmark;
        if (!figures.Repetitions.empty())
            figures.Median = SampleStatistics(figures.Repetitions).Median;
        else if (e.AggregateMedian)
            figures.Median = *e.AggregateMedian;
        else if (e.Row.Error.empty())
            e.Row.Error = "no time measured";
        AddRow(result, std::move(e.Row));
    }
}

// A figure that may be a number or the texts "inf" and "nan" as the
// accuracy JSON writes what is no finite number.
std::string FigureText(const std::string& file, const TJson& object, const char* key, const std::string& where)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    if (!found->is_number())
        Refuse(file, where + "\"" + key + "\" is not a number");
    // The shortest text that reads back as the same double.
    std::ostringstream text;
    // The classic locale keeps the decimal point a dot and adds no digit grouping, whatever the
    // program's global locale is.
    text.imbue(std::locale::classic());
    text.precision(17);
    text << found->get<double>();
    return text.str();
}

// Each element becomes one row. A routine and a known precision are required; a row without a
// maximum error is accepted only if it carries an error text.
void ReadAccuracyRows(TResultFile& result, const TJson& rows)
{
    const std::string& file = result.Name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TJson& entry = rows[i];
        const std::string where = "row " + std::to_string(i + 1) + "'s ";
        if (!entry.is_object())
            Refuse(file, "row " + std::to_string(i + 1) + " is not an object");
        TFileRow row;
        row.Key.Routine = TextOf(file, entry, "routine", where);
        if (row.Key.Routine.empty())
            Refuse(file, "row " + std::to_string(i + 1) + " names no routine");
        const std::optional<TPrecision> precision = FindPrecision(TextOf(file, entry, "precision", where));
        if (!precision)
            Refuse(file, "row " + std::to_string(i + 1) + " has no precision the program knows");
        row.Key.Precision = *precision;
        // A check under the default rounding writes none.
        row.Key.Mode = TextOf(file, entry, "rounding", where);
        if (row.Key.Mode.empty())
            row.Key.Mode = "nearest";
        row.Error = TextOf(file, entry, "error", where);
        TAccuracyFigures& figures = row.Accuracy;
        // The exact text is preferred and taken over unchanged; the plain figure serves only when
        // it is missing or empty.
        figures.MaxUlp = TextOf(file, entry, "max_ulp_exact", where);
        if (figures.MaxUlp.empty())
            figures.MaxUlp = FigureText(file, entry, "max_ulp", where);
        if (figures.MaxUlp.empty() && row.Error.empty())
            Refuse(file, "row " + std::to_string(i + 1) + " has no \"max_ulp\"");
        figures.Arguments = CountOf(file, entry, "arguments", where);
        figures.Misrounded = CountOf(file, entry, "not_correctly_rounded", where);
        figures.WorstArgumentHex = TextOf(file, entry, "max_ulp_argument_hex", where);
        figures.WorstArgument = TextOf(file, entry, "max_ulp_argument", where);
        AddRow(result, std::move(row));
    }
}

}  // namespace

std::string RowName(const TRowKey& key) { return key.Routine + " " + PrecisionWord(key.Precision) + " " + key.Mode; }

const char* FileKindWord(TFileKind kind) { return kind == TFileKind::Benchmark ? "benchmark" : "accuracy"; }

TResultFile ParseResultFile(const std::string& name, const std::string& bytes)
{
    TJson document;
    try {
        document = TJson::parse(bytes);
    } catch (const TJson::exception& e) {
        // Without the library's own tag, "[json.exception.parse_error.101]".
        const std::string what = e.what();
        // The search runs backwards from the first space, so only a "] " that closes the leading
        // tag is found, not one later in the message. If there is none, the whole message is
        // shown.
        const std::size_t tag = what.rfind("] ", what.find(' '));
        Refuse(name, "not JSON (" + (tag == std::string::npos ? what : what.substr(tag + 2)) + ")");
    }
    const bool isObject = document.is_object();
    // Each contains comes before its [] because [] on a non-const object would insert a missing
    // key as null.
    const bool hasContext = isObject && document.contains("context") && document["context"].is_object();
    const bool benchmark = hasContext && document.contains("benchmarks") && document["benchmarks"].is_array();
    const bool accuracy = hasContext && document.contains("rows") && document["rows"].is_array();
    // Exactly one of the two arrays has to be there: the flags are equal when the file has
    // neither, and also when it has both.
    if (benchmark == accuracy)
        Refuse(name, "neither a --benchmark nor an --accuracy JSON file of this program");

    TResultFile result;
    result.Name = name;
    const TJson& context = document["context"];
    if (benchmark) {
        result.Kind = TFileKind::Benchmark;
        result.Context = BenchmarkContext(name, context);
        ReadBenchmarks(result, document["benchmarks"]);
    } else {
        result.Kind = TFileKind::Accuracy;
        result.Context.Processor = TextOf(name, context, "cpu", "the context's ");
        result.Context.Date = TextOf(name, context, "date", "the context's ");
        result.Context.Version = TextOf(name, context, "program_version", "the context's ");
        ReadAccuracyRows(result, document["rows"]);
    }
    return result;
}

TResultFile ReadResultFile(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Refuse(name, std::string("cannot be read: ") + std::strerror(errno));
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has transferred nothing and is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, because close may overwrite errno before the message is built.
            const int error = errno;
            ::close(fd);
            Refuse(name, std::string("cannot be read: ") + std::strerror(error));
        }
        // Zero bytes mean the end of the file. An empty file therefore reaches the parser as an
        // empty text and is refused there as not JSON.
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ParseResultFile(name, bytes);
}

}  // namespace compare
