#include "accuracy/AccuracyJson.h"

#include "accuracy/AccuracyText.h"
#include "accuracy/WorstCaseSearch.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace accuracy {
namespace {

// Keys in the order written, as a reader sees them in the file.
using TJson = nlohmann::ordered_json;

TJson Argument(TPrecision precision, long double x)
{
    if (precision == TPrecision::Extended)
        return ExtendedDecimal(x);
    // A float or a double is a double exactly, and nlohmann writes a double
    // with the digits that read back as it.
    return static_cast<double>(x);
}

// A non-finite double is written as null.
TJson Ulps(long double ulps)
{
    return static_cast<double>(ulps);
}

TJson Row(const TAccuracyRow& r)
{
    TJson row;
    row["routine"] = r.Routine;
    row["precision"] = PrecisionWord(r.Precision);
    row["form"] = r.Unrounded ? "x87" : "C";
    row["arguments"] = r.Arguments;
    row["max_ulp"] = Ulps(r.MaxStoredUlps);
    row["max_ulp_argument_hex"] = ArgumentHex(r.Precision, r.MaxStoredArgument);
    row["max_ulp_argument"] = Argument(r.Precision, r.MaxStoredArgument);
    row["not_correctly_rounded"] = r.NotCorrectlyRounded;
    row["unrounded_max_ulp"] = r.Unrounded ? Ulps(r.MaxUnroundedUlps) : TJson();
    row["unrounded_max_ulp_argument_hex"] =
        r.Unrounded ? TJson(ArgumentHex(r.Precision, r.MaxUnroundedArgument)) : TJson();
    row["unrounded_max_ulp_argument"] = r.Unrounded ? Argument(r.Precision, r.MaxUnroundedArgument) : TJson();
    row["mpfr_evaluations"] = r.ExactEvaluations;
    TJson classes = TJson::object();
    for (const TClassCount& c : r.Classes)
        classes[ArgumentClassKey(c.Class)] = {{"arguments", c.Arguments}, {"not_correctly_rounded", c.NotCorrectlyRounded}};
    row["classes"] = classes;
    row["search"] = r.Search.Ran ? TJson{{"starts", r.Search.Starts},
                                         {"converged", r.Search.Converged},
                                         {"steps", r.Search.Steps}}
                                 : TJson();
    row["method"] = r.Method;
    return row;
}

}  // namespace

std::string ExtendedDecimal(long double x)
{
    char text[64];
    // glibc converts exactly and rounds correctly; '#' keeps the zeros.
    std::snprintf(text, sizeof text, "%#.21Lg", x);
    return text;
}

std::string AccuracyJson(const TAccuracyContext& context, const std::vector<TAccuracyRow>& rows)
{
    TJson methods = TJson::object();
    bool searched = false;
    for (const TAccuracyRow& row : rows) {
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
    for (const TAccuracyRow& row : rows)
        rowArray.push_back(Row(row));
    const TJson document = {{"context", contextObject}, {"rows", rowArray}};
    return document.dump(2, ' ', false, TJson::error_handler_t::replace) + "\n";
}

}  // namespace accuracy
