#include "accuracy/AccuracyReporters.h"

#include "accuracy/AccuracyJson.h"
#include "accuracy/AccuracyText.h"
#include "platform/CLocaleFormat.h"

#include <set>

namespace accuracy {
namespace {

class TRowsHolder : public TAccuracyReporter {
public:
    void Context(const TAccuracyContext& context) override { context_ = context; }
    void Rows(const std::vector<TAccuracyRow>& rows) override { rows_ = &rows; }

protected:
    TAccuracyContext context_;
    const std::vector<TAccuracyRow>* rows_ = nullptr;
};

class TTableReporter : public TRowsHolder {
public:
    std::string Finish() override
    {
        const std::vector<TAccuracyRow>& rows = *rows_;
        std::string text = AccuracyTableText(rows);
        const std::string failures = AccuracyFailuresText(rows);
        if (!failures.empty())
            text += "\n" + failures;
        text += "\n" + AccuracyLegend();
        std::set<std::string> methods;
        for (const TAccuracyRow& row : rows)
            if (!row.Failed() && methods.insert(row.Method).second)
                text += std::string(PrecisionWord(row.Precision)) + ": " + row.Method + ".\n";
        const int threads = context_.Threads;
        return text + platform::FormatInCLocale("%.1f s on %d %s.\n", context_.WallSeconds, threads,
                                                threads == 1 ? "thread" : "threads");
    }
};

class TJsonReporter : public TRowsHolder {
public:
    std::string Finish() override { return AccuracyJson(context_, *rows_); }
};

}  // namespace

TAccuracyReporters AccuracyReporters()
{
    return {{"--json", [](const std::string&) -> std::unique_ptr<TAccuracyReporter> {
                 return std::make_unique<TJsonReporter>();
             }}};
}

std::unique_ptr<TAccuracyReporter> AccuracyTableReporter() { return std::make_unique<TTableReporter>(); }

}  // namespace accuracy
