#include "AccuracyCommand.h"

#include "VersionCommand.h"

#include "accuracy/AccuracyJson.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/AccuracyText.h"
#include "platform/FileUpdate.h"
#include "platform/ProgramFile.h"
#include "platform/SaveFolder.h"
#include "sysinfo/SystemInfoUnit.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <set>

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
    if (!options.Precision.empty()) {
        run.Single = options.Precision == "single";
        run.Double = options.Precision == "double";
        run.Extended = options.Precision == "extended";
    }
    if (options.SamplesGiven)
        run.Samples = options.Samples;

    try {
        // Opened first, so a file that cannot be written is found before
        // the run rather than after it; the old content stays until the end.
        std::unique_ptr<platform::TFileUpdate> json;
        if (!options.JsonFile.empty()) {
            json = std::make_unique<platform::TFileUpdate>(options.JsonFile);
            // A new file: its folder must be there and let a file be made in it.
            if (!json->Exists() && !platform::FolderTakesNewFiles(platform::ExtractFilePath(options.JsonFile))) {
                std::fprintf(stderr, "arccos-bench: cannot write %s: %s\n", options.JsonFile.c_str(),
                             std::strerror(errno));
                return 1;
            }
        }

        const bool showProgress = isatty(STDERR_FILENO) != 0;
        const auto start = std::chrono::steady_clock::now();
        accuracy::TAccuracyCallbacks callbacks;
        if (showProgress)
            callbacks.Progress = [&](const accuracy::TAccuracyProgress& progress) {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::fprintf(stderr, "\raccuracy: %llu of %llu arguments (%.1f%%), %.0f s ",
                             static_cast<unsigned long long>(progress.Done),
                             static_cast<unsigned long long>(progress.Total),
                             progress.Total > 0 ? 100.0 * static_cast<double>(progress.Done) /
                                                      static_cast<double>(progress.Total)
                                                : 100.0,
                             seconds);
            };
        const std::vector<accuracy::TAccuracyRow> rows = accuracy::RunAccuracy(run, callbacks);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (showProgress)
            std::fputs("\r\033[K", stderr);

        std::fputs(accuracy::AccuracyTableText(rows).c_str(), stdout);
        std::printf("\nReference: GNU MPFR's arccos, correctly rounded. Max ulp: the result stored in its "
                    "precision;\nunrounded: the result as returned, in ulps of a 64-bit significand.\n");
        std::set<std::string> methods;
        for (const accuracy::TAccuracyRow& row : rows)
            if (methods.insert(row.Method).second)
                std::printf("%s: %s.\n", PrecisionWord(row.Precision), row.Method.c_str());
        const int threads = accuracy::UsableProcessorCount();
        std::printf("%.1f s on %d threads.\n", seconds, threads);

        if (json) {
            accuracy::TAccuracyContext context;
            context.ProgramVersion = ProgramVersionLine();
            context.CpuDescription = GetCpuDescriptionText();
            context.Date = UtcDate();
            context.Threads = threads;
            context.WallSeconds = seconds;
            json->Replace(accuracy::AccuracyJson(context, rows));
        }
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "arccos-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
