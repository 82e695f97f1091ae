/*
 * Runs the accuracy check, or the merge of its slices, from parsed options, and turns the outcome
 * into a table, result files and an exit status. A run goes from option checks and a test of the
 * result files, through accuracy::RunAccuracy, to the table, the failed rows' messages, the files
 * and at last the ulp bound. A merge reads slice files instead of measuring, then prints and
 * writes in the same way. The reporters at the top keep pointers to the rows, which the two
 * commands hold until the files are written.
 */
#include "AccuracyCommand.h"
#include "worker/OutsideMeasurements.h"

#include "ErrorProfilePlot.h"
#include "PlotFile.h"
#include "VersionCommand.h"

#include "accuracy/AccuracyGate.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/AccuracyText.h"
#include "accuracy/SingleCheck.h"
#include "accuracy/SliceMerge.h"
#include "platform/CLocaleFormat.h"
#include "platform/ProgressLine.h"
#include "platform/ResultReporter.h"
#include "sysinfo/SystemInfoUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <qcustomplot.h>

namespace {

std::string UtcDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // A four-digit year gives 20 characters and the ending null, so the 32 bytes are enough.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The error profiles as a picture in the format the file's name asks for.
class TProfilesReporter : public accuracy::TAccuracyReporter {
public:
    explicit TProfilesReporter(const std::string& file) : file_(file) {}
    void Context(const accuracy::TAccuracyContext&) override {}
    // Only the address is kept: the vector must stay alive and unmoved until Finish, which reads
    // it. Rows has to come before Finish, as rows_ is null until then.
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

// The --json reporter of a sliced run. It copies the context but keeps only a pointer to the rows,
// so the rows must live until Finish, where both are joined with the identity.
class TSliceJsonReporter : public accuracy::TAccuracyReporter {
public:
    explicit TSliceJsonReporter(accuracy::TSliceIdentity identity) : identity_(std::move(identity)) {}
    void Context(const accuracy::TAccuracyContext& context) override { context_ = context; }
    void Rows(const std::vector<accuracy::TAccuracyRow>& rows) override { rows_ = &rows; }
    std::string Finish() override { return accuracy::SliceJson(context_, *rows_, identity_); }

private:
    accuracy::TSliceIdentity identity_;
    accuracy::TAccuracyContext context_;
    const std::vector<accuracy::TAccuracyRow>* rows_ = nullptr;
};

// The run a slice is part of: the options over the whole, with the one
// precision a slice may have.
accuracy::TSliceIdentity SliceIdentity(const accuracy::TAccuracyOptions& run)
{
    accuracy::TSliceIdentity identity;
    identity.ProgramVersion = ProgramVersionLine();
    identity.Slice = run.Slice;
    // The method is worked out from a copy without the slice, so that slices 1/4 and 2/4 of one
    // run describe the same method.
    accuracy::TAccuracyOptions whole = run;
    whole.Slice = {};
    if (run.Range) {
        identity.Precision = run.Range->Precision();
        identity.Range = run.Range->Text();
    }
    // The second choice reads *run.Range, so it needs a range. RunAccuracyCommand refuses a slice
    // that has neither a range nor Single precision before this is called.
    identity.Method = identity.Precision == TPrecision::Single ? accuracy::SingleMethod(accuracy::SingleRangeOf(whole))
                                                               : accuracy::RangeMethod(*run.Range, {});
    return identity;
}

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
    // Without a count from the user, the default in TAccuracyOptions stands; copying the 0 in
    // options.Samples would replace it.
    if (options.SamplesGiven)
        run.Samples = options.Samples;
    run.Keep = options.Keep;
    run.Roundings = options.Roundings;
    run.CheckOutside = options.CheckOutside ? options.CheckOutside : accuracy::TOutsideChecker(worker::CheckOutside);
    if (!options.RangeText.empty()) {
        if (!options.PrecisionGiven) {
            std::fprintf(stderr, "arccos-bench: --range needs --precision naming the precision of its patterns\n");
            return 2;
        }
        std::string error;
        // A range is read in one precision. If several were asked for, the first of Single, Double
        // and Extended wins: Double with Extended gives Double.
        const TPrecision precision = options.Precisions.Has(TPrecision::Single)   ? TPrecision::Single
                                     : options.Precisions.Has(TPrecision::Double) ? TPrecision::Double
                                                                                  : TPrecision::Extended;
        run.Range = accuracy::TArgumentRange::Parse(options.RangeText, precision, error);
        if (!run.Range) {
            std::fprintf(stderr, "arccos-bench: --range %s\n", error.c_str());
            return 2;
        }
    }
    if (options.Slice) {
        // The sampled checks' search depends on the whole set: a slice of
        // it is not a part of one run.
        if (!run.Range && !(options.PrecisionGiven && options.Precisions.Has(TPrecision::Single))) {
            std::fprintf(stderr,
                         "arccos-bench: --slice needs --precision single or a --range: the sampled Double "
                         "and Extended checks are not split\n");
            return 2;
        }
        run.Slice = *options.Slice;
    }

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
        // The line is told whether standard error is a terminal; when it is not enabled, no
        // callback is set and the run reports no progress.
        TProgressLine progressLine(std::cerr, StandardErrorIsTerminal());
        accuracy::TAccuracyCallbacks callbacks;
        if (progressLine.Enabled())
            callbacks.Progress = [&](const accuracy::TAccuracyProgress& progress) {
                const double seconds = progressLine.ElapsedSeconds();
                const double done = static_cast<double>(progress.Done);
                const double total = static_cast<double>(progress.Total);
                // At its longest the text has two 20-digit numbers and about 35 other characters,
                // well within 120. For 1 of 4 arguments it reads 25.0%; a total of 0 counts as
                // 100.0%, which avoids dividing by zero.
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
            // The progress line is ended on this path too, before the handler below prints its
            // message on the same stream.
            progressLine.Finish();
            throw;
        }
        const double seconds = progressLine.ElapsedSeconds();
        progressLine.Finish();
        failed = accuracy::AnyAccuracyRowFailed(rows);

        accuracy::TAccuracyContext context;
        context.Threads = accuracy::UsableProcessorCount();
        context.WallSeconds = seconds;
        // Version, processor and date are gathered only for result files; a run that just prints
        // the table skips the lookup.
        if (!options.Results.empty()) {
            context.ProgramVersion = ProgramVersionLine();
            context.CpuDescription = GetCpuDescriptionText();
            context.Date = UtcDate();
        }
        std::fputs(platform::Report(*accuracy::AccuracyTableReporter(), context, rows).c_str(), table);
        // Standard output may be buffered while standard error is not, so the table is flushed
        // before the messages that follow it.
        std::fflush(table);
        // Said where errors go as well, for a script that reads stdout only
        // for the table or the JSON.
        for (const accuracy::TAccuracyRow& row : rows)
            if (row.Failed())
                std::fprintf(stderr, "arccos-bench: %s\n", row.Error.c_str());

        accuracy::TAccuracyReporters reporters = AccuracyCommandReporters();
        // A slice's JSON carries what --merge needs beside the figures.
        if (options.Slice)
            for (auto& entry : reporters)
                if (entry.Option == "--json")
                    entry.Make = [identity = SliceIdentity(run)](const std::string&) {
                        // Each reporter gets a copy of the identity held by the lambda. The file
                        // name is not needed, as the reporter only makes the text.
                        return std::make_unique<TSliceJsonReporter>(identity);
                    };
        if (!platform::WriteResultFiles(options.Results, reporters, context, rows, std::cerr))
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

// No measuring happens here: the files are read whole, MergeSlices joins them, and the rest
// follows the path of RunAccuracyCommand without the ulp bound.
int RunMergeCommand(const TMergeCommandOptions& options)
{
    if (const int status = platform::CheckResultFiles(options.Results, std::cerr); status != 0)
        return status;
    accuracy::TMergedRun merged;
    try {
        std::vector<accuracy::TSliceFile> files;
        for (const std::string& name : options.Files) {
            std::ifstream in(name, std::ios::binary);
            std::ostringstream text;
            // A file that did not open is not read and falls to the check below. An empty file
            // passes, because inserting nothing sets the fail bit of text and not of in;
            // MergeSlices then gets an empty string.
            if (in)
                text << in.rdbuf();
            if (!in || in.bad()) {
                std::fprintf(stderr, "arccos-bench: --merge: %s: cannot be read: %s\n", name.c_str(),
                             std::strerror(errno));
                return 2;
            }
            files.push_back({name, text.str()});
        }
        // A mismatch between slices is reported as a refused request, with 2, before the table is
        // printed.
        merged = accuracy::MergeSlices(files);
    } catch (const accuracy::ESliceMismatch& e) {
        std::fprintf(stderr, "arccos-bench: --merge: %s\n", e.what());
        return 2;
    }
    std::FILE* const table = platform::OptionsOnStandardOutput(options.Results).empty() ? stdout : stderr;
    try {
        std::fputs(platform::Report(*accuracy::AccuracyTableReporter(), merged.Context, merged.Rows).c_str(), table);
        std::fflush(table);
        for (const accuracy::TAccuracyRow& row : merged.Rows)
            if (row.Failed())
                std::fprintf(stderr, "arccos-bench: %s\n", row.Error.c_str());
        if (!platform::WriteResultFiles(options.Results, AccuracyCommandReporters(), merged.Context, merged.Rows,
                                        std::cerr))
            return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "arccos-bench: %s\n", e.what());
        return 1;
    }
    return accuracy::AnyAccuracyRowFailed(merged.Rows) ? 1 : 0;
}
