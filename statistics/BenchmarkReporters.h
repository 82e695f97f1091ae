#pragma once
// The outputs of --benchmark as reporters (platform/ResultReporter.h): the
// table on the terminal, and the files of this folder's formats.
#include "platform/ResultReporter.h"
#include "statistics/BenchmarkContext.h"
#include "statistics/BenchmarkReport.h"

#include <memory>

using TBenchmarkReporter = platform::TReporter<TBenchmarkContext, TBenchmarkReport>;
using TBenchmarkReporters = platform::TReporterTable<TBenchmarkContext, TBenchmarkReport>;

// --json (Google Benchmark's format), --csv and --markdown; the layer that draws adds
// the picture.
TBenchmarkReporters BenchmarkReporters();

// The table that standard output shows (WriteBenchmarkTable).
std::unique_ptr<TBenchmarkReporter> BenchmarkTableReporter();
