#pragma once
// The texts of the accuracy table: the command line prints them, the window
// shows them in its cells and copies them. Numbers are written in the C
// locale, with a point, so the table reads the same everywhere and pastes
// into any tool; glibc's conversions are correctly rounded, so every digit
// shown is right.
#include "accuracy/AccuracyRow.h"

#include <string>
#include <vector>

namespace accuracy {

// The argument's bit pattern in its precision: 0x3F800000,
// 0x3FF0000000000000, 0x3FFF8000000000000000 (sign and exponent, then the
// 64-bit significand).
std::string ArgumentHex(TPrecision precision, long double x);

// The argument in decimal with as many digits as tell it from its
// neighbours (9, 17 or 21 significant), correctly rounded.
std::string ArgumentDecimal(TPrecision precision, long double x);

// An error in ulps to 4 decimals ("inf" for a result that is no number).
std::string UlpText(long double ulps);

// The row's largest error (of the stored result, or of the unrounded one)
// as a decimal correctly rounded from the exact error at its argument
// (UlpErrorDecimal): to `decimals` places, or with decimals < 0 to 20
// significant digits. A row without the result there (one put together by
// hand) has its long double written: to 4 places, or, with decimals < 0,
// nothing.
std::string MaxUlpText(const TAccuracyRow& row, bool unrounded, int decimals = 4);

// What a routine misrounds in ordinary use, in percent to 4 decimals,
// correctly rounded: among the random arguments of a sampled check, among
// every float of the Single check ("0.0230 %"); "–" where it has none.
std::string MisroundedRateText(const TAccuracyRow& row);

// The key of an argument class in the JSON: "floats", "sweep",
// "hard_region", "neighbours", "random", "binade_edges", "local_search",
// "range".
const char* ArgumentClassKey(TArgumentClass kind);

// The table's columns, and a row's cells in the same order. A figure that a
// row has not (the unrounded error of a routine of the C form) is "–". A
// failed row has its name and precision, "failed" as its largest error and
// "–" for every other figure: it has none.
// With wrongSide, "Wrong side" after "Not correctly rounded": the count of
// a directed mode's row, "–" for a row to nearest.
std::vector<std::string> AccuracyColumns(bool wrongSide = false);
std::vector<std::string> AccuracyCells(const TAccuracyRow& row, bool wrongSide = false);

// Whether any row was checked in a directed mode: its run's outputs then
// name each row's mode (a block of the table per mode, a "rounding" key in
// the JSON) and give the wrong-side counts. A run to nearest alone has
// neither, as before there were modes.
bool ShowsRounding(const std::vector<TAccuracyRow>& rows);

// The rows by mode, each block the rows of one mode in their order, the
// blocks in the order their modes first come.
std::vector<std::vector<TAccuracyRow>> RoundingBlocks(const std::vector<TAccuracyRow>& rows);

// "Rounding: down (results rounded toward -inf, correct = arccos rounded
// down)", the line above a block.
std::string RoundingHeading(TRounding rounding);

// What the columns mean, for below the table: lines ending in "\n"; with
// rounding (a run with a directed mode), what correct and the wrong side
// mean in a mode too.
std::string AccuracyLegend(bool rounding = false);

// The header and the rows, columns padded to their widest cell (in
// characters, as a terminal shows UTF-8) and separated by two spaces, each
// line ending in "\n". Where ShowsRounding, a block per mode, each under
// its heading, an empty line between them.
std::string AccuracyTableText(const std::vector<TAccuracyRow>& rows);

// For below the table: a line per failed row, in the rows' order, naming it
// and giving its message ("CwMid (Single) failed: ...\n"); empty when no
// row failed.
std::string AccuracyFailuresText(const std::vector<TAccuracyRow>& rows);

// Whether any row failed: the command then ends with status 1.
bool AnyAccuracyRowFailed(const std::vector<TAccuracyRow>& rows);

}  // namespace accuracy
