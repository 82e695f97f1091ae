// --accuracy in the test's own process, with a routine from outside whose
// check is planted: when it fails, the other rows are still measured and
// printed, the files written, the failure said on stderr, and the status 1.
#include "AccuracyCommand.h"

#include "platform/Exceptions.h"
#include "variants/RoutineRegistry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

double OutsideAcos(double x) { return std::acos(x); }

const char* const OutsideName = "OutsideAcos";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each run of spaces as one, so that a line reads as its cells whatever
// the columns' widths.
std::string SpacesCollapsed(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

// Standard output and standard error of the call, each in a file while it
// runs: the command writes them with stdio.
struct TOutput {
    int Status = -1;
    std::string Out, Err;
};

TOutput RunCaptured(const TAccuracyCommandOptions& options, const std::filesystem::path& dir)
{
    const std::filesystem::path out = dir / "stdout", err = dir / "stderr";
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(outFile, 1);
    dup2(errFile, 2);
    close(outFile);
    close(errFile);
    TOutput result;
    result.Status = RunAccuracyCommand(options);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    result.Out = ReadFile(out);
    result.Err = ReadFile(err);
    return result;
}

class AccuracyCommandStatusTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ArcCosRoutines().Add({OutsideName, TRoutineKind::LibraryFunction, "libtest.so:OutsideAcos",
                              CCallable<double>(OutsideAcos),
                              // Code of its own, so that it goes to the checker as one from outside does.
                              std::make_shared<TOutsideCode>()});
    }
    void SetUp() override
    {
        char pattern[] = "/tmp/arccos-accuracy-status-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(AccuracyCommandStatusTest, FailedRowIsPrintedWrittenAndEndsWithStatusOne)
{
    const std::string message =
        "routine OutsideAcos (Double) failed in the accuracy check: its worker process "
        "died by signal 11 (Segmentation fault) at x = 0.25";
    const struct {
        const char* Name;
        bool Fails;
    } cases[] = {{"the check fails", true}, {"the check succeeds", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TAccuracyCommandOptions options;
        options.Asked = true;
        options.Precisions = TPrecisionSet::Only(TPrecision::Double);
        options.Samples = 100;
        options.SamplesGiven = true;
        options.Results = {{"--json", (dir_ / "accuracy.json").string()}, {"--plot", (dir_ / "profile.svg").string()}};
        options.Keep = [](const std::string& name) { return name == "ArcCos_HRB_IA32_1" || name == OutsideName; };
        int checks = 0;
        options.CheckOutside = [&](const TRoutine& routine, const accuracy::TOutsideCheck&) {
            ++checks;
            EXPECT_EQ(routine.Name, OutsideName);
            if (c.Fails)
                throw platform::ERoutineFailure(message);
            // What a worker would give back: a row of its own figures.
            accuracy::TAccuracyRow row;
            row.Routine = routine.Name;
            row.Precision = TPrecision::Double;
            row.Unrounded = false;
            row.Arguments = 5;
            row.MaxStoredUlps = 0.5L;
            row.Method = "in the worker";
            return row;
        };
        const TOutput run = RunCaptured(options, dir_);
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(run.Status, c.Fails ? 1 : 0) << run.Err;

        // The table: the built-in row measured, the routine's row failed,
        // its message below the table; on stderr the message alone.
        EXPECT_EQ(run.Out.rfind("Routine ", 0), 0u) << run.Out;
        EXPECT_NE(run.Out.find("\nArcCos_HRB_IA32_1  Double "), std::string::npos) << run.Out;
        const std::string failedLine = "OutsideAcos Double \u2013 failed \u2013 \u2013 \u2013 \u2013 \u2013";
        EXPECT_EQ(SpacesCollapsed(run.Out).find("\n" + failedLine + "\n") != std::string::npos, c.Fails) << run.Out;
        EXPECT_EQ(run.Out.find("\n\nOutsideAcos (Double) failed: " + message + "\n\nReference: ") != std::string::npos,
                  c.Fails)
            << run.Out;
        EXPECT_EQ(run.Err, c.Fails ? "arccos-bench: " + message + "\n" : "");

        // The JSON holds both rows, the failed one with its message.
        const nlohmann::json json = nlohmann::json::parse(ReadFile(options.Results[0].File));
        ASSERT_EQ(json.at("rows").size(), 2u);
        const nlohmann::json& measured = json.at("rows").at(0);
        const nlohmann::json& outside = json.at("rows").at(1);
        EXPECT_EQ(measured.at("routine"), "ArcCos_HRB_IA32_1");
        EXPECT_TRUE(measured.at("max_ulp").is_number());
        EXPECT_FALSE(measured.contains("error"));
        EXPECT_EQ(outside.at("routine"), OutsideName);
        EXPECT_EQ(outside.contains("error"), c.Fails);
        if (c.Fails) {
            EXPECT_EQ(outside.at("error"), message);
            EXPECT_TRUE(outside.at("max_ulp").is_null());
        } else {
            EXPECT_EQ(outside.at("max_ulp"), 0.5);
        }

        // The picture of the profiles, drawn of the row that has one.
        const std::string svg = ReadFile(options.Results[1].File);
        EXPECT_NE(svg.find("ArcCos_HRB_IA32_1"), std::string::npos);
        EXPECT_EQ(svg.find(OutsideName), std::string::npos);
    }
}

}  // namespace
