#pragma once
// The values of command-line options as people write them: whole numbers in
// decimal, real numbers in any notation strtod reads, words of a set in any
// letter case, and the message for a value that is none of these, which
// says what was given and what is allowed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A whole number from min to max in decimal digits alone: leading zeros
// mean nothing ("010" is ten), and there is no sign, no hex, no exponent.
std::optional<std::uint64_t> ParseDecimal(const std::string& text, std::uint64_t min, std::uint64_t max);

// A finite real number in any form strtod reads in the C locale, the whole
// text of it: "0.05", ".05", "5e-2", "5E-2", "+0.05", "0x1.999999999999ap-5".
// A decimal comma is not one, whatever the locale says: the same command
// line means the same everywhere.
std::optional<double> ParseReal(const std::string& text);

// The index of the word in words, letter case aside ("Single", "DOUBLE").
std::optional<std::size_t> FindWord(const std::string& text, const std::vector<std::string>& words);

// "single, double, extended".
std::string WordList(const std::vector<std::string>& words);

// The message for a value that is not one the option takes:
// "\"quad\" is not one of single, double, extended".
std::string NotAllowedText(const std::string& given, const std::string& allowed);

// The text as one line of a table shows it: a control character (a newline
// in a file name) written as \n, \r, \t or \xHH, so that it can neither
// break the table's lines nor hide in them; everything else as it stands.
std::string ShownText(const std::string& text);

}  // namespace platform
