/*
 * Turns a finished benchmark report into text: the table, JSON, CSV or Markdown. A reporter is
 * first handed the context and the report; its Finish then gives the format's writer what it needs
 * and returns the whole output as one string. Each factory call makes a new reporter, so no state
 * passes between outputs.
 */
#include "statistics/BenchmarkReporters.h"

#include "statistics/BenchmarkCsv.h"
#include "statistics/BenchmarkJson.h"
#include "statistics/BenchmarkMarkdown.h"

#include <sstream>

namespace {

// Each holds what it is handed and formats it at the end: the formats need
// the whole report (the ranks, the aggregates) before their first line.
class TReportHolder : public TBenchmarkReporter {
public:
    void Context(const TBenchmarkContext& context) override { context_ = context; }
    // Only the report's address is kept, while the context is copied: the report must stay alive
    // until Finish, which reads it through this pointer and so needs this call first.
    void Rows(const TBenchmarkReport& report) override { report_ = &report; }

protected:
    TBenchmarkContext context_;
    const TBenchmarkReport* report_ = nullptr;
};

class TTableReporter : public TReportHolder {
public:
    std::string Finish() override
    {
        std::ostringstream out;
        WriteBenchmarkTable(out, *report_, context_);
        return out.str();
    }
};

class TJsonReporter : public TReportHolder {
public:
    std::string Finish() override
    {
        std::ostringstream out;
        WriteBenchmarkJson(out, context_, *report_);
        return out.str();
    }
};

class TCsvReporter : public TReportHolder {
public:
    std::string Finish() override
    {
        std::ostringstream out;
        WriteBenchmarkCsv(out, *report_);
        return out.str();
    }
};

class TMarkdownReporter : public TReportHolder {
public:
    std::string Finish() override { return BenchmarkMarkdown(*report_, context_); }
};

// The string goes unused; it is there so that every instantiation has the signature the option
// table's entries share.
template <class TOne>
std::unique_ptr<TBenchmarkReporter> Make(const std::string&)
{
    return std::make_unique<TOne>();
}

}  // namespace

TBenchmarkReporters BenchmarkReporters()
{
    return {{"--json", Make<TJsonReporter>}, {"--csv", Make<TCsvReporter>}, {"--markdown", Make<TMarkdownReporter>}};
}

std::unique_ptr<TBenchmarkReporter> BenchmarkTableReporter() { return std::make_unique<TTableReporter>(); }
