#include "accuracy/AccuracyJson.h"

#include "accuracy/AccuracyText.h"
#include "accuracy/WorstCaseSearch.h"
#include "platform/CLocaleFormat.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace accuracy {
namespace {

// Keys in the order written, as a reader sees them in the file.
using TJson = nlohmann::ordered_json;

TJson Argument(long double x) { return ExactDecimal(x); }

// A figure that is no finite number as the string "inf" or "nan": JSON has
// no such number, and null is an empty bin.
TJson Ulps(long double ulps)
{
    if (std::isnan(ulps))
        return "nan";
    if (std::isinf(ulps))
        return ulps < 0 ? "-inf" : "inf";
    return static_cast<double>(ulps);
}

// The exact error as a decimal string, null where the row has not the
// result it comes from.
TJson ExactUlps(const TAccuracyRow& row, bool unrounded)
{
    const std::string text = MaxUlpText(row, unrounded, -1);
    return text.empty() ? TJson() : TJson(text);
}

// The bins' edges and each bin's largest error, null where no argument
// fell (or the error is no finite number).
TJson Profile(const TErrorProfile& profile)
{
    if (profile.Empty())
        return TJson();
    const int p = profile.SignificandBits;
    // An empty bin holds -1, so the sign is tested first; otherwise the mark would be written as
    // an error of -1 ulp.
    auto figure = [&](int bin) { return profile.MaxUlps[bin] < 0 ? TJson() : Ulps(profile.MaxUlps[bin]); };
    TJson inX = TJson::object();
    TJson edges = TJson::array(), values = TJson::array();
    for (int b = 0; b < LinearBinCount; ++b) {
        edges.push_back(static_cast<double>(LinearBinEdges(b).Low));
        values.push_back(figure(b));
    }
    // The upper edge of the last bin: 1,025 edges enclose 1,024 values, and values[i] lies between
    // edges[i] and edges[i + 1].
    edges.push_back(1.0);
    inX["edges"] = edges;
    inX["max_ulp"] = values;
    auto nearEnd = [&](bool plusOne) {
        // The bins near +1 come right after those in x, the ones near -1 after them: for p = 24
        // each end has 92, so they start at 1024 and 1116.
        const int first = LinearBinCount + (plusOne ? 0 : NearEndBinCount(p));
        TJson distances = TJson::array(), figures = TJson::array();
        for (int j = 0; j < NearEndBinCount(p); ++j) {
            distances.push_back(static_cast<double>(NearEndDistance(p, first + j).Low));
            figures.push_back(figure(first + j));
        }
        distances.push_back(0.5);
        return TJson{{"distance_edges", distances}, {"max_ulp", figures}};
    };
    TJson out;
    out["error"] = "the stored result in ulps of its precision, the largest in each bin";
    out["in_x"] = inX;
    out["near_plus_one"] = nearEnd(true);
    out["near_minus_one"] = nearEnd(false);
    return out;
}

// A failed row has the keys of every row, so that a reader needs no case of
// its own to find a figure, and each figure null, as one that is not there:
// a 0 would read as a measurement. Its "error" says why.
TJson FailedRow(const TAccuracyRow& r, bool rounding)
{
    TJson row;
    row["routine"] = r.Routine;
    row["precision"] = PrecisionWord(r.Precision);
    row["form"] = r.Unrounded ? "x87" : "C";
    if (rounding)
        row["rounding"] = RoundingName(r.Rounding);
    row["error"] = r.Error;
    for (const char* key :
         {"arguments", "max_ulp", "max_ulp_exact", "max_ulp_argument_hex", "max_ulp_argument", "not_correctly_rounded",
          "wrong_side", "unrounded_max_ulp", "unrounded_max_ulp_exact", "unrounded_max_ulp_argument_hex",
          "unrounded_max_ulp_argument", "mpfr_evaluations", "classes", "search", "method", "profile"})
        if (rounding || std::string(key) != "wrong_side")
            row[key] = TJson();
    return row;
}

// rounding: whether the run had a directed mode, whose rows then name their
// mode and count the results on its wrong side (0 to nearest).
TJson Row(const TAccuracyRow& r, bool rounding)
{
    if (r.Failed())
        return FailedRow(r, rounding);
    TJson row;
    row["routine"] = r.Routine;
    row["precision"] = PrecisionWord(r.Precision);
    row["form"] = r.Unrounded ? "x87" : "C";
    if (rounding)
        row["rounding"] = RoundingName(r.Rounding);
    row["arguments"] = r.Arguments;
    row["max_ulp"] = Ulps(r.MaxStoredUlps);
    row["max_ulp_exact"] = ExactUlps(r, false);
    row["max_ulp_argument_hex"] = ArgumentHex(r.Precision, r.MaxStoredArgument);
    row["max_ulp_argument"] = Argument(r.MaxStoredArgument);
    row["not_correctly_rounded"] = r.NotCorrectlyRounded;
    if (rounding)
        row["wrong_side"] = r.WrongSide;
    row["unrounded_max_ulp"] = r.Unrounded ? Ulps(r.MaxUnroundedUlps) : TJson();
    row["unrounded_max_ulp_exact"] = r.Unrounded ? ExactUlps(r, true) : TJson();
    row["unrounded_max_ulp_argument_hex"] =
        r.Unrounded ? TJson(ArgumentHex(r.Precision, r.MaxUnroundedArgument)) : TJson();
    row["unrounded_max_ulp_argument"] = r.Unrounded ? Argument(r.MaxUnroundedArgument) : TJson();
    row["mpfr_evaluations"] = r.ExactEvaluations;
    TJson classes = TJson::object();
    for (const TClassCount& c : r.Classes)
        classes[ArgumentClassKey(c.Class)] = {{"arguments", c.Arguments},
                                              {"not_correctly_rounded", c.NotCorrectlyRounded}};
    row["classes"] = classes;
    row["search"] =
        r.Search.Ran ? TJson{{"starts", r.Search.Starts}, {"converged", r.Search.Converged}, {"steps", r.Search.Steps}}
                     : TJson();
    row["method"] = r.Method;
    row["profile"] = Profile(r.Profile);
    return row;
}

}  // namespace

std::string ExactDecimal(long double x)
{
    if (!std::isfinite(x))
        return std::isnan(x) ? "nan" : x < 0 ? "-inf" : "inf";
    // x = S 2^(E - 16383 - 63) with S the 64-bit significand: at most as
    // many decimal digits after the point as x has bits there, and glibc
    // writes them exactly; %g drops the zeros beyond the last.
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    // The x87 format in memory: 8 bytes of significand, then 2 of sign and exponent. The padding
    // behind them is not read.
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signAndExponent);
    // A biased exponent of 0 (zero and subnormals) has the same scale as 1.
    const int exponent = std::max(signAndExponent & 0x7FFF, 1) - 16383 - 63;
    // The power of two of the lowest bit set. Zero has none, and countr_zero would give 64 for it.
    const int lowest = significand == 0 ? 0 : exponent + std::countr_zero(significand);
    // A lowest bit of 2^-n needs n decimals; the 2 leave room for the digits before the point, at
    // most two for a value below 100 in size. For 0.5 the exponent is -64 and 63 zero bits trail,
    // so lowest is -1 and digits 3, and %g writes "0.5".
    const int digits = std::max(-lowest, 0) + 2;
    return platform::FormatInCLocale("%.*Lg", digits, x);
}

std::string AccuracyJson(const TAccuracyContext& context, const std::vector<TAccuracyRow>& rows)
{
    TJson methods = TJson::object();
    bool searched = false;
    for (const TAccuracyRow& row : rows) {
        // A failed row was not checked: it has no method to tell.
        if (row.Failed())
            continue;
        const char* word = PrecisionWord(row.Precision);
        if (!methods.contains(word))
            methods[word] = row.Method;
        searched = searched || row.Search.Ran;
    }
    TJson contextObject;
    contextObject["program_version"] = context.ProgramVersion;
    contextObject["cpu"] = context.CpuDescription;
    contextObject["date"] = context.Date;
    contextObject["threads"] = context.Threads;
    // Milliseconds are all a wall time tells.
    contextObject["wall_seconds"] = std::round(context.WallSeconds * 1000) / 1000;
    contextObject["reference"] = "GNU MPFR mpfr_acos, correctly rounded";
    contextObject["arguments_method"] = methods;
    if (searched)
        contextObject["search"] = {{"edge_offsets", EdgeOffsets},
                                   {"starts_per_error", SearchStarts},
                                   {"steps_per_start", SearchStepsPerStart}};
    TJson rowArray = TJson::array();
    const bool rounding = ShowsRounding(rows);
    for (const TAccuracyRow& row : rows)
        rowArray.push_back(Row(row, rounding));
    const TJson document = {{"context", contextObject}, {"rows", rowArray}};
    return document.dump(2, ' ', false, TJson::error_handler_t::replace) + "\n";
}

}  // namespace accuracy
