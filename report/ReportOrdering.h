#pragma once
// Ranking of the report panel: by precision (Extended, Double, Single), then
// within each precision by run time, fastest first. Both are exchange sorts
// of neighbouring lines, pass after pass until a pass exchanges nothing, on
// the panel's own lines.
#include "report/ReportPanel.h"

#include <optional>
#include <string>

// The 1-based position of the n-th occurrence of ch in text when it lies
// before the last character, else -1 (also for an empty text and n < 1).
int NthCharPos(const std::string& text, char ch, int n);

// The text between the first and the second tab; empty when the line has no
// second tab before its last character.
std::string PrecisionField(const std::string& line);

// The text after the last tab; the whole line when it has no tab.
std::string RuntimeField(const std::string& line);

// The run time of a field that holds a whole number as the benchmark run
// writes it (digits, optionally after a minus sign, nothing else); no value
// for anything else, such as a validation line's "MaxError : 1.084E-0019".
std::optional<double> RuntimeFieldValue(const std::string& field);

// Moves Extended lines before Double lines before Single lines. A line of
// any other precision field is never exchanged, so lines do not pass it.
void SortReportByPrecision(IReportLines& report);

// Orders neighbouring lines of equal precision field by ascending run time;
// equal run times keep their order. A line without a numeric run time (a
// validation line) goes after every timed line of its precision and keeps
// its order among such lines.
void SortReportByRuntime(IReportLines& report);
