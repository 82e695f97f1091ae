#include "accuracy/AccuracyJson.h"

#include "accuracy/AccuracyText.h"
#include "platform/JsonText.h"

#include <cmath>
#include <cstdio>

namespace accuracy {

using platform::JsonString;

namespace {

std::string JsonNumber(long double value)
{
    if (!std::isfinite(value))
        return "null";
    char text[64];
    // 21 significant digits tell every extended value from its neighbours.
    std::snprintf(text, sizeof text, "%.21Lg", value);
    return text;
}

std::string JsonNumber(std::uint64_t value)
{
    return std::to_string(value);
}

}  // namespace


std::string AccuracyJson(const TAccuracyContext& context, const std::vector<TAccuracyRow>& rows)
{
    std::string methods;
    for (const TAccuracyRow& row : rows) {
        const std::string entry = JsonString(PrecisionWord(row.Precision)) + ": " + JsonString(row.Method);
        if (methods.find(entry) == std::string::npos)
            methods += (methods.empty() ? "" : ", ") + entry;
    }
    char wall[32];
    std::snprintf(wall, sizeof wall, "%.3f", context.WallSeconds);
    std::string out = "{\n  \"context\": {\n";
    out += "    \"program_version\": " + JsonString(context.ProgramVersion) + ",\n";
    out += "    \"cpu\": " + JsonString(context.CpuDescription) + ",\n";
    out += "    \"date\": " + JsonString(context.Date) + ",\n";
    out += "    \"threads\": " + std::to_string(context.Threads) + ",\n";
    out += "    \"wall_seconds\": " + std::string(wall) + ",\n";
    out += "    \"reference\": \"GNU MPFR mpfr_acos, correctly rounded\",\n";
    out += "    \"arguments_method\": {" + methods + "}\n  },\n  \"rows\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TAccuracyRow& r = rows[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"routine\": " + JsonString(r.Routine);
        out += ", \"precision\": " + JsonString(PrecisionWord(r.Precision));
        out += ", \"arguments\": " + JsonNumber(r.Arguments);
        out += ", \"max_ulp\": " + JsonNumber(r.MaxStoredUlps);
        out += ", \"max_ulp_argument_hex\": " + JsonString(ArgumentHex(r.Precision, r.MaxStoredArgument));
        out += ", \"max_ulp_argument\": " + JsonNumber(r.MaxStoredArgument);
        out += ", \"not_correctly_rounded\": " + JsonNumber(r.NotCorrectlyRounded);
        out += ", \"unrounded_max_ulp\": " + JsonNumber(r.MaxUnroundedUlps);
        out += ", \"unrounded_max_ulp_argument_hex\": " +
               JsonString(ArgumentHex(r.Precision, r.MaxUnroundedArgument));
        out += ", \"unrounded_max_ulp_argument\": " + JsonNumber(r.MaxUnroundedArgument);
        out += ", \"mpfr_evaluations\": " + JsonNumber(r.ExactEvaluations);
        out += ", \"method\": " + JsonString(r.Method) + "}";
    }
    out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace accuracy
