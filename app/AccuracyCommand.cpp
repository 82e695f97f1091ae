#include "AccuracyCommand.h"
#include "worker/OutsideMeasurements.h"

#include "ErrorProfilePlot.h"
#include "PlotFile.h"
#include "VersionCommand.h"

#include "accuracy/AccuracyJson.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/AccuracyText.h"
#include "platform/CLocaleFormat.h"
#include "platform/ProgressLine.h"
#include "platform/ResultFile.h"
#include "sysinfo/SystemInfoUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <set>

#include <qcustomplot.h>

namespace {

std::string UtcDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

int RunAccuracyCommand(const TAccuracyCommandOptions& options)
{
    accuracy::TAccuracyOptions run;
    run.Precisions = options.Precisions;
    if (options.SamplesGiven)
        run.Samples = options.Samples;
    run.Keep = options.Keep;
    run.CheckOutside = options.CheckOutside ? options.CheckOutside : accuracy::TOutsideChecker(worker::CheckOutside);

    // Checked first, so a file that cannot be written is found before the
    // run rather than after it; written at the end, holding nothing while
    // the run goes on.
    std::string error;
    if (!options.JsonFile.empty() && !platform::CanWriteResultFile(options.JsonFile, error)) {
        std::fprintf(stderr, "arccos-bench: cannot write %s: %s\n", options.JsonFile.c_str(), error.c_str());
        return 1;
    }
    if (!options.PlotFile.empty() && !CanWritePlotFile(options.PlotFile, error)) {
        std::fprintf(stderr, "arccos-bench: cannot write %s: %s\n", options.PlotFile.c_str(), error.c_str());
        return 1;
    }

    // Standard output that holds the JSON holds nothing else: the table
    // goes to stderr, where a reader of the pipe does not see it.
    std::FILE* const table =
        !options.JsonFile.empty() && platform::IsStandardOutput(options.JsonFile) ? stderr : stdout;
    bool failed = false;
    try {
        TProgressLine progressLine(std::cerr, StandardErrorIsTerminal());
        accuracy::TAccuracyCallbacks callbacks;
        if (progressLine.Enabled())
            callbacks.Progress = [&](const accuracy::TAccuracyProgress& progress) {
                const double seconds = progressLine.ElapsedSeconds();
                const double done = static_cast<double>(progress.Done);
                const double total = static_cast<double>(progress.Total);
                char text[120];
                std::snprintf(
                    text, sizeof text, "accuracy: %llu of %llu %s (%.1f%%), ",
                    static_cast<unsigned long long>(progress.Done), static_cast<unsigned long long>(progress.Total),
                    progress.Total == 1 ? "argument" : "arguments", progress.Total > 0 ? 100.0 * done / total : 100.0);
                progressLine.ShowText(text + ProgressTimesText(seconds, SecondsLeftAtPace(seconds, done, total)));
            };
        std::vector<accuracy::TAccuracyRow> rows;
        try {
            rows = accuracy::RunAccuracy(run, callbacks);
        } catch (...) {
            progressLine.Finish();
            throw;
        }
        const double seconds = progressLine.ElapsedSeconds();
        progressLine.Finish();
        failed = accuracy::AnyAccuracyRowFailed(rows);

        std::fputs(accuracy::AccuracyTableText(rows).c_str(), table);
        const std::string failures = accuracy::AccuracyFailuresText(rows);
        if (!failures.empty())
            std::fprintf(table, "\n%s", failures.c_str());
        std::fprintf(table, "\n%s", accuracy::AccuracyLegend().c_str());
        std::set<std::string> methods;
        for (const accuracy::TAccuracyRow& row : rows)
            if (!row.Failed() && methods.insert(row.Method).second)
                std::fprintf(table, "%s: %s.\n", PrecisionWord(row.Precision), row.Method.c_str());
        const int threads = accuracy::UsableProcessorCount();
        std::fputs(
            platform::FormatInCLocale("%.1f s on %d %s.\n", seconds, threads, threads == 1 ? "thread" : "threads")
                .c_str(),
            table);
        std::fflush(table);
        // Said where errors go as well, for a script that reads stdout only
        // for the table or the JSON.
        for (const accuracy::TAccuracyRow& row : rows)
            if (row.Failed())
                std::fprintf(stderr, "arccos-bench: %s\n", row.Error.c_str());

        if (!options.JsonFile.empty()) {
            accuracy::TAccuracyContext context;
            context.ProgramVersion = ProgramVersionLine();
            context.CpuDescription = GetCpuDescriptionText();
            context.Date = UtcDate();
            context.Threads = threads;
            context.WallSeconds = seconds;
            if (!platform::WriteResultFile(options.JsonFile, accuracy::AccuracyJson(context, rows), error)) {
                std::fprintf(stderr, "arccos-bench: %s\n", error.c_str());
                return 1;
            }
        }
        if (!options.PlotFile.empty()) {
            // Drawn last: the application a plot needs sets the C
            // library's locale, and nothing is printed after it.
            std::fflush(table);
            const TPlotApplication application;
            QCustomPlot plot;
            DrawErrorProfiles(plot, rows);
            const QSize size = ErrorProfilePictureSize(ErrorProfileBands(rows));
            if (!WritePlotFile(plot, options.PlotFile, size.width(), size.height(), error)) {
                std::fprintf(stderr, "arccos-bench: %s\n", error.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "arccos-bench: %s\n", e.what());
        return 1;
    }
    return failed ? 1 : 0;
}
