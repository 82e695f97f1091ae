#pragma once
// The report panel as the list of lines the logic sorts, saves and logs:
// one block of the panel's document per line, shown as one row (the panel
// does not wrap).
#include "report/ReportPanel.h"

class QPlainTextEdit;
class QString;

class TReportLines : public IReportLines {
public:
    explicit TReportLines(QPlainTextEdit* edit) : edit_(edit) {}

    int Count() const override { return count_; }
    std::string Line(int index) const override;
    void Exchange(int i, int j) override;
    void Append(const std::string& line) override;

    void Clear();

private:
    void SetBlockText(int index, const QString& text);

    QPlainTextEdit* edit_;
    // Kept apart because an empty document still holds one empty block.
    int count_ = 0;
};
