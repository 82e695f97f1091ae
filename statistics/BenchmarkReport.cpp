/*
 * Turns measured repetitions into statistics, ranks and the text shown to the user.
 * MakeBenchmarkReport comes first: it takes over the rows and results and fills the lists that the
 * other functions look up by result index. BenchmarkTableOrder and BenchmarkFigureCells then give
 * the order and the figures to BenchmarkTableCells, which returns plain cells, and to
 * WriteBenchmarkTable, which prints padded columns. BenchmarkHeaderLines puts the warnings and the
 * conditions of the run above the table. Failed results stay in the report throughout, but without
 * statistics or a rank of their own.
 */
#include "statistics/BenchmarkReport.h"

#include "benchmark/BenchmarkVariables.h"
#include "platform/FloatingPoint.h"
#include "platform/OptionValues.h"
#include "statistics/PlainNumbers.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

// Results, RealNs, CpuNs and Ranks run parallel: index i means the same row and mode in all four,
// and the functions below rely on it, which is why failed results get empty statistics rather than
// none. Each result's Item.Row has to be an index into rows.
TBenchmarkReport MakeBenchmarkReport(std::vector<TBenchmarkRow> rows, std::vector<TItemResult> results, int repetitions,
                                     double minSeconds, double tscHz, const TCoreClock& coreClock)
{
    TBenchmarkReport report;
    report.Rows = std::move(rows);
    report.Results = std::move(results);
    report.Repetitions = repetitions;
    report.MinSeconds = minSeconds;
    report.TscHz = tscHz;
    report.CoreClock = coreClock;
    const std::size_t n = report.Results.size();
    for (const TItemResult& result : report.Results) {
        // A failed result keeps no repetitions; should one be left, it is
        // not a measurement to count.
        if (result.Failed()) {
            report.RealNs.emplace_back();
            report.CpuNs.emplace_back();
            continue;
        }
        std::vector<double> real, cpu;
        for (const TRepetition& r : result.Repetitions) {
            real.push_back(r.RealNsPerCall);
            cpu.push_back(r.CpuNsPerCall);
        }
        report.RealNs.push_back(SampleStatistics(real));
        report.CpuNs.push_back(SampleStatistics(cpu));
    }

    // Rank each group of equal precision and mode on its own.
    report.Ranks.resize(n);
    // The outer loop takes the first result not yet grouped and collects the later ones of its
    // precision and mode, so a group may lie scattered over Results. When throughput and latency
    // items alternate, as MeasurementItems makes them for both modes, result 0's group is drawn
    // from results 0, 2, 4 and so on, as far as the precision agrees.
    std::vector<bool> ranked(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (ranked[i])
            continue;
        const TPrecision precision = report.Rows[report.Results[i].Item.Row].Precision;
        const TBenchmarkMode mode = report.Results[i].Item.Mode;
        std::vector<std::size_t> group;
        std::vector<std::vector<double>> groupSamples;
        for (std::size_t j = i; j < n; ++j) {
            if (report.Rows[report.Results[j].Item.Row].Precision == precision && report.Results[j].Item.Mode == mode) {
                // Marked before the failure check: a failed result left unmarked would later start
                // a group of its own, and the rows after it would be ranked anew among fewer.
                ranked[j] = true;
                if (report.Results[j].Failed())
                    continue;
                group.push_back(j);
                std::vector<double> real;
                for (const TRepetition& r : report.Results[j].Repetitions)
                    real.push_back(r.RealNsPerCall);
                groupSamples.push_back(std::move(real));
            }
        }
        // A group whose every row failed has nothing to rank, and says
        // nothing of whether the test could.
        if (group.empty())
            continue;
        bool tested = false;
        const std::vector<TRank> ranks = RanksByTest(groupSamples, tested);
        report.RanksTested = tested;
        // group and groupSamples grew together, so ranks[k] belongs to result group[k]. Failed
        // results are in neither and keep the default rank.
        for (std::size_t k = 0; k < group.size(); ++k)
            report.Ranks[group[k]] = ranks[k];
    }
    return report;
}

bool AnyResultFailed(const TBenchmarkReport& report)
{
    return std::any_of(report.Results.begin(), report.Results.end(),
                       [](const TItemResult& result) { return result.Failed(); });
}

std::string BenchmarkName(const TBenchmarkReport& report, std::size_t result)
{
    const TItemResult& r = report.Results[result];
    const TBenchmarkRow& row = report.Rows[r.Item.Row];
    return row.Routine + "/" + PrecisionWord(row.Precision) + "/" + BenchmarkModeWord(r.Item.Mode);
}

// Hz / 1e9 is the number of cycles in a nanosecond: at 3 GHz a call of 5 ns takes 15 cycles.
double CyclesPerCall(const TBenchmarkReport& report, double ns) { return ns * (report.CoreClock.Hz / 1e9); }

namespace {

std::string Padded(const std::string& text, std::size_t width, bool right)
{
    if (text.size() >= width)
        return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

std::string InputList()
{
    std::string list;
    for (int k = 0; k < BenchmarkInputCount; ++k) {
        if (k > 0)
            list += ' ';
        list += FixedText(static_cast<double>(BenchmarkInputValues<double>[k]), 1);
    }
    return list;
}

}  // namespace

// One sign is enough: a counted switch, or CPU time strictly below the share of the wall time.
// With both times zero the second test is false.
bool LostProcessor(std::uint64_t involuntarySwitches, double cpuNs, double realNs)
{
    return involuntarySwitches > 0 || cpuNs < LostCpuShare * realNs;
}

// Per-call times serve as well as totals: MeasureRepetition divides both by the same number of
// calls, which leaves their ratio unchanged.
bool LostProcessor(const TRepetition& repetition)
{
    return LostProcessor(repetition.InvoluntarySwitches, repetition.CpuNsPerCall, repetition.RealNsPerCall);
}

bool ResultLostProcessor(const TItemResult& result)
{
    return !result.Failed() && std::any_of(result.Repetitions.begin(), result.Repetitions.end(),
                                           [](const TRepetition& r) { return LostProcessor(r); });
}

std::vector<std::string> BenchmarkWarnings(const TBenchmarkReport& report, const TBenchmarkContext& context)
{
    std::vector<std::string> warnings;
    std::size_t lost = 0, repetitions = 0;
    for (const TItemResult& result : report.Results)
        if (!result.Failed())
            for (const TRepetition& r : result.Repetitions) {
                ++repetitions;
                lost += LostProcessor(r) ? 1 : 0;
            }
    if (lost > 0)
        warnings.push_back("warning: " + std::to_string(lost) + " of " + std::to_string(repetitions) +
                           " repetitions lost the processor to another process (rows marked *): their times "
                           "count some of its time");
    if (!context.LoadAvg.empty() && context.NumCpus > 0) {
        // One processor is set aside for the timing thread: with 8 processors a first load average
        // of 7.00 passes and 7.01 warns. With a single processor, any load above zero warns.
        const int free = context.NumCpus - 1;
        if (context.LoadAvg[0] > free)
            warnings.push_back("warning: the load average " + FixedText(context.LoadAvg[0], 2) + " exceeds the " +
                               std::to_string(free) + (free == 1 ? " processor" : " processors") +
                               " left free beside the timing thread: other processes may share its processor");
    }
    return warnings;
}

// The inputs and the control word are inserted from the constants in use. The number of arguments,
// the 5 % level, the 4 repetitions and the 97 % are written out in the text, so a change to one of
// these in the code has to be made here by hand as well.
std::string BenchmarkExplanation()
{
    char controlWord[8];
    std::snprintf(controlWord, sizeof controlWord, "%04X", platform::DefaultFpuControlWord);
    return "--benchmark times the x87 routines beside the C library's acosf, acos and\n"
           "acosl on the seven arguments of the benchmark run\n(" +
           InputList() + ") under the x87 control word " + controlWord +
           "h,\neach row and mode --repetitions times, round robin over all of them, so\n"
           "that a drift of the machine's speed meets every row alike.\n"
           "  throughput   the benchmark run's loop: the seven calls of a pass are\n"
           "               independent, so the processor may overlap them.\n"
           "  latency      each call's argument depends on the previous call's result\n"
           "               (its bits ANDed with zero and ORed in, which leaves it as\n"
           "               stored), so no call starts before the one before has ended.\n"
           "  median ...   real time per call over the repetitions in ns: median, min,\n"
           "               max, cv (standard deviation / mean; \"-\" for one repetition).\n"
           "  core cycles  the median times the core's clock, measured before and after\n"
           "               the repetitions by the cycle counter (perf_event_open) or by a\n"
           "               chain of dependent integer adds; the time-stamp counter ticks\n"
           "               at a rate of its own.\n"
           "  rank         by median within precision and mode; \"=\" shares the rank of\n"
           "               the group's fastest row when a two-sided Mann-Whitney U test\n"
           "               cannot tell the two apart at the 5 % level (compare.py's test;\n"
           "               by median alone below 4 repetitions). \"*\" marks a row with a\n"
           "               repetition that lost the processor to another process (an\n"
           "               involuntary context switch, or CPU time below 97 % of the\n"
           "               wall time); a warning opens the table then, and when the\n"
           "               load average exceeds the processors left free.\n";
}

std::vector<std::string> BenchmarkHeaderLines(const TBenchmarkReport& report, const TBenchmarkContext& context)
{
    // The warnings lead, so that they stand above the other header lines in the text and in the
    // Markdown form alike.
    std::vector<std::string> lines = BenchmarkWarnings(report, context);
    if (!context.Processor.empty())
        lines.push_back("processor: " + context.Processor);
    lines.push_back("core clock: " + FixedText(report.CoreClock.Hz * 1e-6, 1) + " MHz, " +
                    (report.CoreClock.Method == TCoreClockMethod::CycleCounter
                         ? "by the cycle counter"
                         : "by a chain of dependent integer adds") +
                    " (time-stamp counter " + FixedText(report.TscHz * 1e-6, 1) + " MHz)");
    if (!context.LoadAvg.empty()) {
        std::string line = "load average:";
        for (const double load : context.LoadAvg)
            line += ' ' + FixedText(load, 2);
        lines.push_back(line + ", " + std::to_string(context.NumCpus) +
                        (context.NumCpus == 1 ? " processor" : " processors"));
    }
    std::string line = std::to_string(report.Repetitions) + (report.Repetitions == 1 ? " repetition" : " repetitions") +
                       " of about " + FixedText(report.MinSeconds, 3) + " s per row and mode" +
                       (report.Results.size() == 1 ? "" : ", round robin");
    // MakeBenchmarkReport does not set WallSeconds, so the total appears when the caller has
    // filled it in.
    if (report.WallSeconds > 0)
        line += ", " + FixedText(report.WallSeconds, 1) + " s in all";
    lines.push_back(line + (report.RanksTested ? "; ranks by the U test"
                                               : "; ranks by median alone (the U test needs --repetitions 4 or more)"));
    return lines;
}

// Gives five cells, failed or not, in the order of the headings from median to core cycles.
// BenchmarkTableCells appends them as they come and WriteBenchmarkTable pads them by position, so
// a further figure needs a heading in both and a width in the latter.
std::vector<std::string> BenchmarkFigureCells(const TBenchmarkReport& report, std::size_t result)
{
    if (report.Results[result].Failed())
        return {"failed", "-", "-", "-", "-"};
    // Cv is a fraction, so 0.0123 is shown as 1.23; the cycles are worked out from the median.
    const TSampleStatistics& s = report.RealNs[result];
    return {FixedText(s.Median, 3), FixedText(s.Min, 3), FixedText(s.Max, 3),
            s.Count > 1 ? FixedText(s.Cv * 100, 2) : "-", FixedText(CyclesPerCall(report, s.Median), 1)};
}

// The result holds indices into Results, not into Rows. Precisions and modes sort by the numeric
// values of their enums, so reordering an enum reorders the tables.
std::vector<std::size_t> BenchmarkTableOrder(const TBenchmarkReport& report)
{
    // Precision, then mode, then median; equal medians keep the rows' order.
    std::vector<std::size_t> order(report.Results.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&report](std::size_t i) {
        const TItemResult& r = report.Results[i];
        return std::make_pair(static_cast<int>(report.Rows[r.Item.Row].Precision), static_cast<int>(r.Item.Mode));
    };
    // Two failed results compare as equal in both directions, which keeps this a strict weak
    // ordering, as std::stable_sort requires, and leaves them in the order they had.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (key(a) != key(b))
            return key(a) < key(b);
        // Failed rows last, in the rows' order: they have no median.
        if (report.Results[a].Failed() || report.Results[b].Failed())
            return !report.Results[a].Failed() && report.Results[b].Failed();
        return report.RealNs[a].Median < report.RealNs[b].Median;
    });

    return order;
}

// A single row of more than one lane brings the column in for all rows. The CSV writer and both
// tables ask here, so that headings, cells and the note below the table agree.
bool BenchmarkShowsLanes(const TBenchmarkReport& report)
{
    return std::any_of(report.Rows.begin(), report.Rows.end(), [](const TBenchmarkRow& row) { return row.Lanes > 1; });
}

std::string BenchmarkLanesNote()
{
    return "lanes: the arguments one call of a vector function takes; its throughput is in ns per element "
           "(independent calls over arrays), its latency in ns per call (each call's lanes waiting for the "
           "previous result)";
}

// The cells are neither padded nor escaped. Results holds the report index behind each table row,
// which lets the Markdown writer list the failed rows in the table's order.
TBenchmarkTableCells BenchmarkTableCells(const TBenchmarkReport& report)
{
    const bool lanes = BenchmarkShowsLanes(report);
    TBenchmarkTableCells table;
    table.Headings = {"routine", "precision", "mode"};
    if (lanes)
        table.Headings.push_back("lanes");
    for (const char* heading : {"median", "min", "max", "cv %", "core cycles", "rank"})
        table.Headings.push_back(heading);
    table.RightAligned.assign(table.Headings.size(), true);
    // The three leading text columns align left, the numbers after them right; the 3 has to follow
    // the headings set above.
    std::fill_n(table.RightAligned.begin(), 3, false);
    for (const std::size_t i : BenchmarkTableOrder(report)) {
        const TItemResult& r = report.Results[i];
        const TBenchmarkRow& row = report.Rows[r.Item.Row];
        std::vector<std::string> cells = {row.Routine, PrecisionWord(row.Precision), BenchmarkModeWord(r.Item.Mode)};
        if (lanes)
            cells.push_back(std::to_string(row.Lanes));
        const std::vector<std::string> figures = BenchmarkFigureCells(report, i);
        cells.insert(cells.end(), figures.begin(), figures.end());
        const TRank& rank = report.Ranks[i];
        // A tied rank 1 with a lost repetition reads "1= *". A failed result shows "-", as its
        // entry in Ranks is no more than the default.
        cells.push_back(r.Failed() ? "-"
                                   : std::to_string(rank.Rank) + (rank.Tied ? "=" : "") +
                                         (ResultLostProcessor(r) ? " *" : ""));
        table.Rows.push_back(std::move(cells));
        table.Results.push_back(i);
    }
    return table;
}

// Writes the header lines, the table with a blank line between groups, then the lanes note and the
// failure messages where there are any. It lays out the columns itself but takes order and figures
// from the functions that BenchmarkTableCells uses, so both tables show the same numbers.
void WriteBenchmarkTable(std::ostream& out, const TBenchmarkReport& report, const TBenchmarkContext& context)
{
    for (const std::string& line : BenchmarkHeaderLines(report, context))
        out << line << '\n';
    out << '\n';

    // The built-ins' names fit 18 columns; a longer name from outside widens
    // the column rather than pushing its row out of line.
    std::size_t nameWidth = 18;
    for (const TBenchmarkRow& row : report.Rows)
        nameWidth = std::max(nameWidth, platform::ShownText(row.Routine).size());
    const bool lanes = BenchmarkShowsLanes(report);
    out << Padded("routine", nameWidth, false) << ' ' << Padded("precision", 9, false) << ' '
        << Padded("mode", 10, false) << ' ' << (lanes ? Padded("lanes", 5, true) + " " : "")
        << Padded("median", 9, true) << ' ' << Padded("min", 9, true) << ' ' << Padded("max", 9, true) << ' '
        << Padded("cv %", 6, true) << ' ' << Padded("core cycles", 11, true) << ' ' << Padded("rank", 4, true) << '\n';

    const std::vector<std::size_t> order = BenchmarkTableOrder(report);
    // The same pair that BenchmarkTableOrder sorts by, so the rows of a group are adjacent and a
    // change of key marks the start of the next one.
    auto key = [&report](std::size_t i) {
        const TItemResult& r = report.Results[i];
        return std::make_pair(static_cast<int>(report.Rows[r.Item.Row].Precision), static_cast<int>(r.Item.Mode));
    };

    // Keeps a blank line from appearing above the first row; the starting group of -1, -1 is
    // therefore never compared.
    bool first = true;
    std::pair<int, int> group{-1, -1};
    for (std::size_t i : order) {
        if (!first && key(i) != group)
            out << '\n';
        first = false;
        group = key(i);
        const TItemResult& r = report.Results[i];
        const TBenchmarkRow& row = report.Rows[r.Item.Row];
        const TRank& rank = report.Ranks[i];
        out << Padded(platform::ShownText(row.Routine), nameWidth, false) << ' '
            << Padded(PrecisionWord(row.Precision), 9, false) << ' '
            << Padded(BenchmarkModeWord(r.Item.Mode), 10, false) << ' ';
        if (lanes)
            out << Padded(std::to_string(row.Lanes), 5, true) << ' ';
        const std::vector<std::string> figures = BenchmarkFigureCells(report, i);
        // These repeat the widths of the heading line, one for each of the five figures. The loop
        // indexes them by figure, so there must be at least as many widths as BenchmarkFigureCells
        // gives cells.
        constexpr std::size_t widths[] = {9, 9, 9, 6, 11};
        for (std::size_t k = 0; k < figures.size(); ++k)
            out << Padded(figures[k], widths[k], true) << ' ';
        if (r.Failed()) {
            out << Padded("-", 4, true) << '\n';
            continue;
        }
        // An untied rank gets two spaces before the star, a tied one "=" and a single space, so
        // that the stars stand in one column: "   2  *" and "   2= *".
        out << Padded(std::to_string(rank.Rank), 4, true) << (rank.Tied ? "=" : "")
            << (ResultLostProcessor(r) ? (rank.Tied ? " *" : "  *") : "") << '\n';
    }

    if (lanes)
        out << '\n' << BenchmarkLanesNote() << '\n';
    if (AnyResultFailed(report)) {
        out << '\n';
        for (std::size_t i : order) {
            const TItemResult& r = report.Results[i];
            if (!r.Failed())
                continue;
            const TBenchmarkRow& row = report.Rows[r.Item.Row];
            out << platform::ShownText(row.Routine) << ' ' << PrecisionWord(row.Precision) << ' '
                << BenchmarkModeWord(r.Item.Mode) << " failed: " << r.Error << '\n';
        }
    }
}
