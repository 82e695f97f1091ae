#pragma once
// The outputs of the accuracy check as reporters (platform/ResultReporter.h):
// the table that the command line prints, and the files of this folder's
// formats.
#include "accuracy/AccuracyContext.h"
#include "accuracy/AccuracyRow.h"
#include "platform/ResultReporter.h"

#include <memory>
#include <string>
#include <vector>

namespace accuracy {

using TAccuracyReporter = platform::TReporter<TAccuracyContext, std::vector<TAccuracyRow>>;
using TAccuracyReporters = platform::TReporterTable<TAccuracyContext, std::vector<TAccuracyRow>>;

// --json and --markdown; the layer that draws adds the picture.
TAccuracyReporters AccuracyReporters();

// What the command line prints: the table, a line per failed row, the
// legend, how each precision's arguments were chosen, and the time taken on
// how many threads.
std::unique_ptr<TAccuracyReporter> AccuracyTableReporter();

}  // namespace accuracy
