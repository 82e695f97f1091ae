/*
 * Turns option texts into values and words the message for a bad one. ParseDecimal, ParseReal and
 * FindWord give nullopt for a text they do not accept; a message can then be built with
 * NotAllowedText, with WordList naming the allowed words. ShownText stands apart and makes a text
 * fit for one printed line.
 */
#include "platform/OptionValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace platform {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Made once and kept: strtod_l needs a locale object, and "C" is the one
// whose numbers a command line is written in.
locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::optional<std::uint64_t> ParseDecimal(const std::string& text, std::uint64_t min, std::uint64_t max)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // Digits alone can still overflow: 18446744073709551616 sets result_out_of_range in ec, so it
    // is refused rather than wrapped.
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> ParseReal(const std::string& text)
{
    // strtod reads up to a NUL: one inside the text would end it early.
    if (text.empty() || text.find('\0') != std::string::npos || CLocale() == static_cast<locale_t>(nullptr))
        return std::nullopt;
    char* end = nullptr;
    // strtod_l also reads "inf" and "nan", which the isfinite test below refuses along with 1e999;
    // the test of end refuses trailing text, as in "5x".
    const double value = ::strtod_l(text.c_str(), &end, CLocale());
    // An overflow is infinite; an underflow is as near as a double comes.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::size_t> FindWord(const std::string& text, const std::vector<std::string>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Equal lengths keep text[k] in range below and stop a prefix such as "sing" from matching
        // "single".
        if (word.size() != text.size())
            continue;
        std::size_t k = 0;
        while (k < word.size() && LowerAscii(text[k]) == LowerAscii(word[k]))
            ++k;
        if (k == word.size())
            return i;
    }
    return std::nullopt;
}

std::string WordList(const std::vector<std::string>& words)
{
    std::string list;
    for (const std::string& word : words)
        list += (list.empty() ? "" : ", ") + word;
    return list;
}

std::string NotAllowedText(const std::string& given, const std::string& allowed)
{
    return "\"" + given + "\" is not " + allowed;
}

std::string ShownText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 stays intact; as a signed char they would
        // compare as negative.
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            static const char hex[] = "0123456789ABCDEF";
            // Two digits for every byte: 0x1B has high half 1 and low half 11, giving \x1B.
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        }
    }
    return shown;
}

}  // namespace platform
