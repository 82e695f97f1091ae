/*
 * Turns a finished comparison into one indented JSON document. CompareJson writes the files with
 * their contexts, then the rows, and calls Cell once per file of a row, so an entry belongs to the
 * file at the same index in the document's own "files" list. A text, number or mark with nothing
 * to show goes through the small helpers and comes out as null.
 */
#include "compare/CompareTable.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace compare {
namespace {

using TJson = nlohmann::ordered_json;

// JSON has no infinity or nan, so such a value becomes null.
TJson Number(double value) { return std::isfinite(value) ? TJson(value) : TJson(); }

TJson Text(const std::string& text) { return text.empty() ? TJson() : TJson(text); }

TJson Mark(TMark mark) { return mark == TMark::None ? TJson() : TJson(MarkWord(mark)); }

TJson Cell(const TComparison& comparison, const TCompareCell& cell, bool against)
{
    // A missing row ends after "present" and a failed one after "error", so a reader has to test
    // these two before looking for figures.
    TJson out;
    out["present"] = cell.Row.has_value();
    if (!cell.Row)
        return out;
    if (!cell.Row->Error.empty()) {
        out["error"] = cell.Row->Error;
        return out;
    }
    if (comparison.Kind == TFileKind::Benchmark) {
        const TBenchmarkFigures& figures = cell.Row->Benchmark;
        out["median_ns"] = Number(figures.Median);
        out["repetitions"] = figures.Repetitions.size();
        // The first file is the baseline: its entry lacks the comparison keys, while a later
        // file's has them, null where nothing could be computed.
        if (against) {
            out["ratio"] = cell.Ratio ? Number(*cell.Ratio) : TJson();
            out["p_value"] = cell.PValue ? Number(*cell.PValue) : TJson();
            out["mark"] = Mark(cell.Speed);
        }
    } else {
        const TAccuracyFigures& figures = cell.Row->Accuracy;
        out["max_ulp"] = figures.MaxUlp;
        out["arguments"] = figures.Arguments;
        out["not_correctly_rounded"] = figures.Misrounded;
        out["max_ulp_argument_hex"] = Text(figures.WorstArgumentHex);
        out["max_ulp_argument"] = Text(figures.WorstArgument);
        if (against) {
            out["max_ulp_mark"] = Mark(cell.MaxUlp);
            out["not_correctly_rounded_mark"] = Mark(cell.Misrounded);
        }
    }
    return out;
}

}  // namespace

std::string CompareJson(const TComparison& comparison)
{
    TJson files = TJson::array();
    for (const TResultFile& file : comparison.Files)
        files.push_back({{"file", file.Name},
                         {"processor", Text(file.Context.Processor)},
                         {"core_clock", Text(file.Context.CoreClock)},
                         {"date", Text(file.Context.Date)},
                         {"program_version", Text(file.Context.Version)}});
    TJson rows = TJson::array();
    for (const TCompareRow& row : comparison.Rows) {
        TJson cells = TJson::array();
        for (std::size_t f = 0; f < row.Cells.size(); ++f)
            cells.push_back(Cell(comparison, row.Cells[f], f > 0));
        TJson out;
        out["routine"] = row.Key.Routine;
        out["precision"] = PrecisionWord(row.Key.Precision);
        out[comparison.Kind == TFileKind::Benchmark ? "mode" : "rounding"] = row.Key.Mode;
        out["files"] = cells;
        rows.push_back(out);
    }
    TJson document;
    document["kind"] = FileKindWord(comparison.Kind);
    document["files"] = files;
    document["rows"] = rows;
    // The replace handler writes U+FFFD for bytes that are not UTF-8, in a file name for instance,
    // where the default handler would throw.
    return document.dump(2, ' ', false, TJson::error_handler_t::replace) + "\n";
}

}  // namespace compare
