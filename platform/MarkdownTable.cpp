/*
 * Builds Markdown tables as strings and escapes text for use in them. MarkdownText first lets
 * ShownText replace control characters, then puts backslashes before markup. MarkdownTable joins
 * cells without escaping them, so text must go through MarkdownText beforehand.
 */
#include "platform/MarkdownTable.h"

#include "platform/OptionValues.h"

#include <cctype>
#include <cstring>

namespace platform {

namespace {

bool Alphanumeric(const std::string& text, std::size_t i)
{
    // An index past the end counts as not alphanumeric, so an underscore that ends the text is
    // escaped.
    return i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]));
}

}  // namespace

std::string MarkdownText(const std::string& text)
{
    // Control characters go first, so the backslash ShownText writes is escaped too: a newline
    // becomes \n, then \\n, which Markdown shows as \n.
    const std::string shown = ShownText(text);
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        // An underscore inside a word never opens emphasis: the routines'
        // names (ArcCos_QV_IA32_1) stay readable as they stand.
        const bool inWord = c == '_' && i > 0 && Alphanumeric(shown, i - 1) && Alphanumeric(shown, i + 1);
        // strchr also matches the list's terminating NUL, hence the separate test.
        if (c != '\0' && std::strchr("|*_`\\[]<>~&", c) && !inWord)
            out += '\\';
        out += c;
    }
    return out;
}

namespace {

std::string Line(const std::vector<std::string>& cells)
{
    std::string line = "|";
    for (const std::string& cell : cells)
        line += " " + cell + " |";
    return line + "\n";
}

}  // namespace

std::string MarkdownTable(const std::vector<std::string>& header, const std::vector<bool>& rightAligned,
                          const std::vector<std::vector<std::string>>& rows)
{
    std::string text = Line(header);
    std::vector<std::string> delimiters;
    for (std::size_t i = 0; i < header.size(); ++i)
        delimiters.push_back(i < rightAligned.size() && rightAligned[i] ? "---:" : ":---");
    text += Line(delimiters);
    for (const std::vector<std::string>& row : rows)
        text += Line(row);
    return text;
}

}  // namespace platform
