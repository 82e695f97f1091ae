#pragma once
// The outputs of --compare as reporters (platform/ResultReporter.h): the
// table the command line prints, and the files of this folder's formats.
#include "compare/Comparison.h"
#include "platform/ResultReporter.h"

#include <memory>

namespace compare {

// What a comparison's outputs are told beside its rows; the files' own
// contexts travel with the rows.
struct TCompareContext {};

using TCompareReporter = platform::TReporter<TCompareContext, TComparison>;
using TCompareReporters = platform::TReporterTable<TCompareContext, TComparison>;

// --json and --markdown; the layer that draws adds the picture.
TCompareReporters CompareReporters();

// The text table the command line prints.
std::unique_ptr<TCompareReporter> CompareTableReporter();

}  // namespace compare
