#pragma once
// The report panel as a plain list of lines, for the orderings and the log.
#include "report/ReportPanel.h"

#include <string>
#include <vector>

class TReportLinesFake : public IReportLines {
public:
    TReportLinesFake() = default;
    explicit TReportLinesFake(std::vector<std::string> lines) : lines(std::move(lines)) {}

    int Count() const override { return static_cast<int>(lines.size()); }
    std::string Line(int index) const override { return lines.at(static_cast<std::size_t>(index)); }
    void Exchange(int i, int j) override
    {
        // The orderings only ever swap neighbours.
        if (j != i + 1)
            ++farExchanges;
        std::swap(lines.at(static_cast<std::size_t>(i)), lines.at(static_cast<std::size_t>(j)));
    }
    void Append(const std::string& line) override { lines.push_back(line); }

    std::vector<std::string> lines;
    int farExchanges = 0;
};
