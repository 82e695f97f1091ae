#include "statistics/BenchmarkReport.h"

#include "benchmark/BenchmarkVariables.h"
#include "platform/FloatingPoint.h"
#include "statistics/PlainNumbers.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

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

void WriteBenchmarkTable(std::ostream& out, const TBenchmarkReport& report)
{
    char controlWord[8];
    std::snprintf(controlWord, sizeof controlWord, "%04X", platform::DefaultFpuControlWord);
    out << "Benchmark of the x87 routines beside the C library's acosf, acos and acosl, on\n"
           "the seven arguments of the benchmark run ("
        << InputList() << "),\nunder the x87 control word " << controlWord << "h; " << report.Repetitions
        << (report.Repetitions == 1 ? " repetition" : " repetitions") << " of about " << FixedText(report.MinSeconds, 3)
        << " s per row and mode,\n"
        << (report.Results.size() == 1
                ? std::string("taken for the one row and mode alone.\n")
                : "taken round robin over all " + std::to_string(report.Results.size()) +
                      " of them, so that a drift of the machine's speed meets\nevery row alike.\n")
        << "throughput: the benchmark run's loop; the seven calls of a pass are independent, so\n"
           "            the processor may overlap them: the time per call at full flow.\n"
           "latency:    each call's argument depends on the previous call's result (its bits\n"
           "            ANDed with zero and ORed into the argument, which leaves it bit for bit\n"
           "            as stored), so no call starts before the one before has ended: the\n"
           "            time from argument to result, plus the few cycles of the link.\n"
           "ns/call:    real time per call over the repetitions: median, min, max, cv\n"
           "            (standard deviation / mean; \"-\" for one repetition, which has none).\n"
           "core cycles: median ns/call x the core's clock, "
        << FixedText(report.CoreClock.Hz * 1e-6, 1) << " MHz, measured by the\n"
        << (report.CoreClock.Method == TCoreClockMethod::CycleCounter
                ? "            processor's cycle counter (perf_event_open) over busy windows,"
                : "            time of a chain of dependent integer adds (one core cycle each),")
        << "\n            before and after the repetitions (the median window); the time-stamp\n"
           "            counter ticks at "
        << FixedText(report.TscHz * 1e-6, 1) << " MHz, a rate of its own.\n";
    if (report.RanksTested)
        out << "rank:       by median within precision and mode; \"=\" marks a rank shared with the\n"
               "            fastest row of a group: a row joins it when a two-sided Mann-Whitney\n"
               "            U test on the two rows' repetitions cannot tell them apart at the 5 %\n"
               "            level (the test of Google Benchmark's compare.py).\n\n";
    else
        out << "rank:       by median alone within precision and mode, \"=\" for equal medians:\n"
               "            with "
            << report.Repetitions << (report.Repetitions == 1 ? " repetition" : " repetitions")
            << " per row the U test cannot tell two rows apart\n"
               "            at the 5 % level, so a rank here does not say the rows differ\n"
               "            (--repetitions 4 or more for the test).\n\n";

    // The built-ins' names fit 18 columns; a longer name from outside widens
    // the column rather than pushing its row out of line.
    std::size_t nameWidth = 18;
    for (const TBenchmarkRow& row : report.Rows)
        nameWidth = std::max(nameWidth, row.Routine.size());
    out << Padded("routine", nameWidth, false) << ' ' << Padded("precision", 9, false) << ' '
        << Padded("mode", 10, false) << ' ' << Padded("median", 9, true) << ' ' << Padded("min", 9, true) << ' '
        << Padded("max", 9, true) << ' ' << Padded("cv %", 6, true) << ' ' << Padded("core cycles", 11, true) << ' '
        << Padded("rank", 4, true) << '\n';

    // Precision, then mode, then median; equal medians keep the rows' order.
    std::vector<std::size_t> order(report.Results.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&report](std::size_t i) {
        const TItemResult& r = report.Results[i];
        return std::make_pair(static_cast<int>(report.Rows[r.Item.Row].Precision), static_cast<int>(r.Item.Mode));
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (key(a) != key(b))
            return key(a) < key(b);
        // Failed rows last, in the rows' order: they have no median.
        if (report.Results[a].Failed() || report.Results[b].Failed())
            return !report.Results[a].Failed() && report.Results[b].Failed();
        return report.RealNs[a].Median < report.RealNs[b].Median;
    });

    bool first = true;
    std::pair<int, int> group{-1, -1};
    for (std::size_t i : order) {
        if (!first && key(i) != group)
            out << '\n';
        first = false;
        group = key(i);
        const TItemResult& r = report.Results[i];
        const TBenchmarkRow& row = report.Rows[r.Item.Row];
        const TSampleStatistics& s = report.RealNs[i];
        const TRank& rank = report.Ranks[i];
        out << Padded(row.Routine, nameWidth, false) << ' ' << Padded(PrecisionWord(row.Precision), 9, false) << ' '
            << Padded(BenchmarkModeWord(r.Item.Mode), 10, false) << ' ';
        if (r.Failed()) {
            out << Padded("failed", 9, true) << ' ' << Padded("-", 9, true) << ' ' << Padded("-", 9, true) << ' '
                << Padded("-", 6, true) << ' ' << Padded("-", 11, true) << ' ' << Padded("-", 4, true) << '\n';
            continue;
        }
        out << Padded(FixedText(s.Median, 3), 9, true) << ' ' << Padded(FixedText(s.Min, 3), 9, true) << ' '
            << Padded(FixedText(s.Max, 3), 9, true) << ' '
            << Padded(s.Count > 1 ? FixedText(s.Cv * 100, 2) : "-", 6, true) << ' '
            << Padded(FixedText(CyclesPerCall(report, s.Median), 1), 11, true) << ' '
            << Padded(std::to_string(rank.Rank), 4, true) << (rank.Tied ? "=" : "") << '\n';
    }

    if (AnyResultFailed(report)) {
        out << '\n';
        for (std::size_t i : order) {
            const TItemResult& r = report.Results[i];
            if (!r.Failed())
                continue;
            const TBenchmarkRow& row = report.Rows[r.Item.Row];
            out << row.Routine << ' ' << PrecisionWord(row.Precision) << ' ' << BenchmarkModeWord(r.Item.Mode)
                << " failed: " << r.Error << '\n';
        }
    }
}
