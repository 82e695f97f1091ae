#pragma once
// GitHub-flavoured Markdown for the --markdown outputs: a text as a cell or
// a line shows it literally, and a table of such cells.
#include <string>
#include <vector>

namespace platform {

// The text as Markdown shows it, character for character, on one line: a
// control character as ShownText writes it, and a backslash before each
// character that Markdown would read as markup or as the cell's end ("|",
// "*", "`", "\\", "[", "]", "<", ">", "~", "&", and "_" but inside a word),
// so that a routine's name can neither split a row nor turn into emphasis
// or a link.
std::string MarkdownText(const std::string& text);

// A table: the header row, the delimiter row (":---" for a left-aligned
// column, "---:" for a right-aligned one), then a row per entry, each line
// "| a | b |" ending in "\n". Cells are taken as they stand (MarkdownText
// them first); every row has the header's count of cells.
std::string MarkdownTable(const std::vector<std::string>& header, const std::vector<bool>& rightAligned,
                          const std::vector<std::vector<std::string>>& rows);

}  // namespace platform
