#include "accuracy/AccuracyText.h"

#include "variants/PrecisionTraits.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace accuracy {

std::string ArgumentHex(TPrecision precision, long double x)
{
    char text[32];
    switch (precision) {
    case TPrecision::Single:
        std::snprintf(text, sizeof text, "0x%08" PRIX32, std::bit_cast<std::uint32_t>(static_cast<float>(x)));
        break;
    case TPrecision::Double:
        std::snprintf(text, sizeof text, "0x%016" PRIX64, std::bit_cast<std::uint64_t>(static_cast<double>(x)));
        break;
    case TPrecision::Extended: {
        std::uint64_t significand;
        std::uint16_t signAndExponent;
        std::memcpy(&significand, &x, sizeof significand);
        std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signAndExponent);
        std::snprintf(text, sizeof text, "0x%04X%016" PRIX64, static_cast<unsigned>(signAndExponent), significand);
        break;
    }
    }
    return text;
}

std::string ArgumentDecimal(TPrecision precision, long double x)
{
    const int digits =
        ForPrecisionType(precision, [](auto zero) { return TPrecisionTraits<decltype(zero)>::DecimalDigits; });
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lg", digits, x);
    return text;
}

std::string UlpText(long double ulps)
{
    if (!std::isfinite(ulps))
        return "inf";
    char text[64];
    std::snprintf(text, sizeof text, "%.4Lf", ulps);
    return text;
}

std::vector<std::string> AccuracyColumns()
{
    return {"Routine", "Precision", "Arguments", "Max ulp", "at (hex)", "at (decimal)", "Not correctly rounded",
            "Unrounded max ulp"};
}

std::vector<std::string> AccuracyCells(const TAccuracyRow& row)
{
    return {row.Routine,
            PrecisionWord(row.Precision),
            std::to_string(row.Arguments),
            UlpText(row.MaxStoredUlps),
            ArgumentHex(row.Precision, row.MaxStoredArgument),
            ArgumentDecimal(row.Precision, row.MaxStoredArgument),
            std::to_string(row.NotCorrectlyRounded),
            UlpText(row.MaxUnroundedUlps)};
}

std::string AccuracyTableText(const std::vector<TAccuracyRow>& rows)
{
    std::vector<std::vector<std::string>> lines{AccuracyColumns()};
    for (const TAccuracyRow& row : rows)
        lines.push_back(AccuracyCells(row));
    std::vector<std::size_t> widths(lines.front().size(), 0);
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line[i].size());
    // Names and words to the left, numbers to the right.
    auto leftAligned = [](std::size_t column) { return column <= 1 || column == 4; };
    std::string text;
    for (const auto& line : lines) {
        std::string out;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const std::string pad(widths[i] - line[i].size(), ' ');
            if (i > 0)
                out += "  ";
            out += leftAligned(i) ? line[i] + pad : pad + line[i];
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        text += out + "\n";
    }
    return text;
}

}  // namespace accuracy
