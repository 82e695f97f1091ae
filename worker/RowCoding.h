#pragma once
// The results a worker sends back, field by field and exactly (80-bit
// values as their ten bytes), so that a row measured in a worker is the row
// the same measurement gives in the program's own process.
#include "accuracy/AccuracyRow.h"
#include "statistics/BenchmarkRows.h"
#include "worker/Frames.h"

namespace worker {

void Encode(TWriter& out, const accuracy::TAccuracyRow& row);
accuracy::TAccuracyRow DecodeRow(TReader& in);

void Encode(TWriter& out, const TRepetition& repetition);
TRepetition DecodeRepetition(TReader& in);

}  // namespace worker
