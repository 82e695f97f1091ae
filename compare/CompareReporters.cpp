/*
 * Wraps the functions that format a comparison as reporters, one template instance per function,
 * and lists two of them under their options.
 */
#include "compare/CompareReporters.h"

#include "compare/CompareTable.h"

namespace compare {
namespace {

// Each holds the comparison it is handed and formats it at the end.
template <std::string (*Format)(const TComparison&)>
class TFormatReporter : public TCompareReporter {
public:
    void Context(const TCompareContext&) override {}
    void Rows(const TComparison& comparison) override { comparison_ = &comparison; }
    std::string Finish() override { return Format(*comparison_); }

private:
    // Not owned: the comparison must outlive the call of Finish, and Rows has to come before
    // Finish, which dereferences the pointer.
    const TComparison* comparison_ = nullptr;
};

template <std::string (*Format)(const TComparison&)>
std::unique_ptr<TCompareReporter> Make(const std::string&)
{
    return std::make_unique<TFormatReporter<Format>>();
}

}  // namespace

TCompareReporters CompareReporters() { return {{"--json", Make<CompareJson>}, {"--markdown", Make<CompareMarkdown>}}; }

std::unique_ptr<TCompareReporter> CompareTableReporter() { return Make<CompareText>(""); }

}  // namespace compare
