#pragma once
// The cells of a Markdown table's row as GitHub reads them: split at each
// "|" that no backslash escapes, the outer pipes dropped.
#include <string>
#include <vector>

inline std::vector<std::string> MarkdownCells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            cell += line.substr(i, 2);
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    cells.push_back(cell);
    // The text before the first pipe and after the last.
    if (cells.size() >= 2) {
        cells.erase(cells.begin());
        cells.pop_back();
    }
    return cells;
}
