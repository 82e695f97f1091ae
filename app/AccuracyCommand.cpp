#include "AccuracyCommand.h"
#include "worker/OutsideMeasurements.h"

#include "ErrorProfilePlot.h"
#include "PlotFile.h"
#include "VersionCommand.h"

#include "accuracy/AccuracyGate.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/AccuracyText.h"
#include "platform/CLocaleFormat.h"
#include "platform/ProgressLine.h"
#include "platform/ResultReporter.h"
#include "sysinfo/SystemInfoUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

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

// The error profiles as a picture in the format the file's name asks for.
class TProfilesReporter : public accuracy::TAccuracyReporter {
public:
    explicit TProfilesReporter(const std::string& file) : file_(file) {}
    void Context(const accuracy::TAccuracyContext&) override {}
    void Rows(const std::vector<accuracy::TAccuracyRow>& rows) override { rows_ = &rows; }
    std::string Finish() override
    {
        return DrawnPlotBytes(file_, [this](QCustomPlot& plot) {
            DrawErrorProfiles(plot, *rows_);
            return ErrorProfilePictureSize(ErrorProfileBands(*rows_));
        });
    }

private:
    std::string file_;
    const std::vector<accuracy::TAccuracyRow>* rows_ = nullptr;
};

}  // namespace

accuracy::TAccuracyReporters AccuracyCommandReporters()
{
    accuracy::TAccuracyReporters reporters = accuracy::AccuracyReporters();
    reporters.push_back({"--plot", [](const std::string& file) -> std::unique_ptr<accuracy::TAccuracyReporter> {
                             return std::make_unique<TProfilesReporter>(file);
                         }});
    return reporters;
}

int RunAccuracyCommand(const TAccuracyCommandOptions& options)
{
    accuracy::TAccuracyOptions run;
    run.Precisions = options.Precisions;
    if (options.SamplesGiven)
        run.Samples = options.Samples;
    run.Keep = options.Keep;
    run.Roundings = options.Roundings;
    run.CheckOutside = options.CheckOutside ? options.CheckOutside : accuracy::TOutsideChecker(worker::CheckOutside);

    // Checked first, so a file that cannot be written is found before the
    // run rather than after it; written at the end, holding nothing while
    // the run goes on.
    if (const int status = platform::CheckResultFiles(options.Results, std::cerr); status != 0)
        return status;

    // Standard output that holds a result file holds nothing else: the
    // table goes to stderr, where a reader of the pipe does not see it.
    std::FILE* const table = platform::OptionsOnStandardOutput(options.Results).empty() ? stdout : stderr;
    bool failed = false;
    std::vector<std::string> aboveBound;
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

        accuracy::TAccuracyContext context;
        context.Threads = accuracy::UsableProcessorCount();
        context.WallSeconds = seconds;
        if (!options.Results.empty()) {
            context.ProgramVersion = ProgramVersionLine();
            context.CpuDescription = GetCpuDescriptionText();
            context.Date = UtcDate();
        }
        std::fputs(platform::Report(*accuracy::AccuracyTableReporter(), context, rows).c_str(), table);
        std::fflush(table);
        // Said where errors go as well, for a script that reads stdout only
        // for the table or the JSON.
        for (const accuracy::TAccuracyRow& row : rows)
            if (row.Failed())
                std::fprintf(stderr, "arccos-bench: %s\n", row.Error.c_str());

        if (!platform::WriteResultFiles(options.Results, AccuracyCommandReporters(), context, rows, std::cerr))
            return 1;
        if (options.MaxUlp)
            aboveBound = accuracy::RowsAboveMaxUlp(rows, *options.MaxUlp);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "arccos-bench: %s\n", e.what());
        return 1;
    }
    if (!aboveBound.empty()) {
        std::fprintf(stderr, "arccos-bench: --max-ulp %s: a max ulp above %s in\n", options.MaxUlpText.c_str(),
                     options.MaxUlpText.c_str());
        for (const std::string& row : aboveBound)
            std::fprintf(stderr, "  %s\n", row.c_str());
    }
    return failed || !aboveBound.empty() ? 1 : 0;
}
