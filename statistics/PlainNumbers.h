#pragma once
// Numbers for files and tables that other programs read: always a point as
// the decimal separator, whatever the locale.
#include <charconv>
#include <cmath>
#include <string>

// Fixed-point with the given number of decimals: FixedText(2.5, 3) is "2.500".
inline std::string FixedText(double value, int decimals)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

// The shortest text that reads back as the same double; null for what JSON
// cannot hold (NaN, infinities): a 0 there would read as a measurement.
inline std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The same for a CSV field, where a value that is not there is an empty field.
inline std::string CsvNumber(double value) { return std::isfinite(value) ? JsonNumber(value) : std::string(); }
