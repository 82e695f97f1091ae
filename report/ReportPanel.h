#pragma once
// The line operations of the report panel, the one source of truth for
// ranking, saving, printing and logging. Lines are numbered from 0.
#include <string>

class IReportLines {
public:
    virtual ~IReportLines() = default;
    virtual int Count() const = 0;
    virtual std::string Line(int index) const = 0;
    virtual void Exchange(int i, int j) = 0;
    virtual void Append(const std::string& line) = 0;
};
