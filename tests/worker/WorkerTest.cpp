// Routines from outside that misbehave only near 0.6, where the check before
// loading does not look, measured in workers through each measurement: the
// failure names the routine and an argument in that range, and ends that
// routine's measurement alone, the other rows measured as without it.
#include "accuracy/AccuracyRun.h"
#include "outside/ChildProcess.h"
#include "outside/LibraryFunction.h"
#include "platform/Exceptions.h"
#include "statistics/BenchmarkMeasurement.h"
#include "variants/RoutineRegistry.h"
#include "worker/Frames.h"
#include "worker/OutsideMeasurements.h"
#include "worker/WorkerProcess.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct TFault {
    const char* Symbol;
    const char* Reason;  // how the failure's reason begins
};

const TFault Faults[] = {
    {"fault_control_word", "it changed the x87 control word from 0x1332 to 0x1F"},
    {"fault_mxcsr", "it changed MXCSR from 0x1F80 to 0x7F"},
    {"fault_segv", "it crashed with signal SIGSEGV"},
    {"fault_above_rsp", "it wrote above rsp"},
    {"fault_through_rdi", "it crashed with signal SIGSEGV"},
    // exit() may crash the other threads on its way; it is named either way.
    {"fault_exit", "it called exit"},
    {"fault_abort", "it crashed with signal SIGABRT"},
    {"fault_endless", "it did not return within"},
};

void PrintTo(const TFault& fault, std::ostream* out) { *out << fault.Symbol; }

TRoutine Faulty(const TFault& fault)
{
    return outside::LoadLibraryFunction(std::string(PLANTED_FAULTS) + ":" + fault.Symbol + ":single");
}

TRoutine BuiltIn(const char* name)
{
    for (const TRoutine& routine : TRoutineRegistry().OfPrecision(TPrecision::Single))
        if (routine.Name == name)
            return routine;
    return {};
}

// The message is "routine NAME (Single) failed in MEASUREMENT: REASON at x = X"
// with X in the planted range.
void ExpectFailure(const std::string& message, const TFault& fault, const std::string& measurement)
{
    const std::string head =
        "routine " + std::string(fault.Symbol) + " (Single) failed in " + measurement + ": " + fault.Reason;
    EXPECT_EQ(message.substr(0, head.size()), head) << message;
    const auto at = message.rfind(" at x = ");
    ASSERT_NE(at, std::string::npos) << message;
    const float x = std::strtof(message.c_str() + at + 8, nullptr);
    EXPECT_GE(x, 0.59998f) << message;
    EXPECT_LE(x, 0.60001f) << message;
}

class FaultyRoutineTest : public testing::TestWithParam<TFault> {
protected:
    void SetUp() override { worker::SetProgressLimit(std::chrono::milliseconds(700)); }
    void TearDown() override { worker::SetProgressLimit(worker::DefaultProgressLimit); }
};

// 40,000 floats around 0.6 in the check's order (+0 upwards: a float's bits).
const accuracy::TSingleRange AroundPointSix{std::bit_cast<std::uint32_t>(0.6f) - 20000, 40000};

std::vector<accuracy::TAccuracyRow> Rows(const std::vector<TRoutine>& routines)
{
    const TRoutineRegistry registry(routines);
    accuracy::TAccuracyOptions options;
    options.Precisions = TPrecisionSet::Only(TPrecision::Single);
    options.SingleRange = AroundPointSix;
    options.Routines = &registry;
    options.CheckOutside = worker::CheckOutside;
    return accuracy::RunAccuracy(options, {});
}

TEST_P(FaultyRoutineTest, AccuracyCheckFailsItsRowAloneAndNamesTheArgument)
{
    const TRoutine hrb = BuiltIn("ArcCos_HRB_IA32_1");
    const std::vector<accuracy::TAccuracyRow> alone = Rows({hrb});
    const std::vector<accuracy::TAccuracyRow> rows = Rows({hrb, Faulty(GetParam())});
    ASSERT_EQ(rows.size(), 2u);
    ExpectFailure(rows[1].Error, GetParam(), "the accuracy check");
    EXPECT_EQ(rows[0].Error, "");
    EXPECT_EQ(rows[0].Arguments, alone[0].Arguments);
    EXPECT_EQ(rows[0].MaxStoredUlps, alone[0].MaxStoredUlps);
    EXPECT_EQ(rows[0].MaxUnroundedUlps, alone[0].MaxUnroundedUlps);
    EXPECT_EQ(rows[0].MaxUnroundedArgument, alone[0].MaxUnroundedArgument);
    EXPECT_EQ(rows[0].NotCorrectlyRounded, alone[0].NotCorrectlyRounded);
    EXPECT_EQ(rows[0].Profile.MaxUlps, alone[0].Profile.MaxUlps);
}

TEST_P(FaultyRoutineTest, BenchmarkFailsItsRowAloneAndNamesTheArgument)
{
    const std::vector<TBenchmarkRow> rows = {worker::MeasuredRow(BuiltIn("ArcCos_HRB_IA32_1")),
                                             worker::MeasuredRow(Faulty(GetParam()))};
    const std::vector<TItemResult> results =
        MeasureRoundRobin(rows, MeasurementItems(rows.size(), true, false), 2, 0.002, {});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Error, "");
    EXPECT_EQ(results[0].Repetitions.size(), 2u);
    EXPECT_GT(results[0].Repetitions[1].RealNsPerCall, 0);
    ExpectFailure(results[1].Error, GetParam(), "the benchmark");
    EXPECT_TRUE(results[1].Repetitions.empty());
}

class TRecordingView : public IValidationView {
public:
    void PassStarted(TPrecision, const std::string&) override {}
    void PointComputed(double, double) override { ++Points; }
    void MaxErrorChanged(long double) override {}
    void PassFinished(bool, const std::string& line) override { Lines.push_back(line); }
    int Points = 0;
    std::vector<std::string> Lines;
};

TEST_P(FaultyRoutineTest, ValidationEndsWithTheFailureAfterThePointsBeforeIt)
{
    TRecordingView view;
    try {
        worker::MeasuredValidation(view, Faulty(GetParam()));
        ADD_FAILURE() << "the validation ended without the failure";
    } catch (const platform::ERoutineFailure& failure) {
        ExpectFailure(failure.what(), GetParam(), "the validation");
        EXPECT_EQ(std::string(failure.what()).substr(std::string(failure.what()).size() - failure.Reason().size()),
                  failure.Reason());
    }
    // The sweep runs upward from -1: the points below 0.6 came through.
    EXPECT_GT(view.Points, 1500);
    EXPECT_TRUE(view.Lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Planted, FaultyRoutineTest, testing::ValuesIn(Faults));

// The same routine without its fault near 0.6 is measured to the end: the
// failures above are the fault's, not the worker's.
TEST(WorkerTest, CorrectFunctionIsMeasuredToTheEnd)
{
    const TRoutine acosf32 = outside::LoadLibraryFunction("libm.so.6:acosf32:single");
    const std::vector<accuracy::TAccuracyRow> rows = Rows({acosf32});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Error, "");
    EXPECT_EQ(rows[0].Arguments, AroundPointSix.Count);
    TRecordingView view;
    worker::MeasuredValidation(view, acosf32);
    EXPECT_EQ(view.Lines.size(), 3u);
}

// Bytes without the run's token are never taken for a frame.
TEST(WorkerTest, FrameWithoutTheRunsTokenIsRefused)
{
    const worker::TToken token = outside::NewRunToken();
    worker::TToken other = token;
    other[0] ^= 1;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_TRUE(worker::WriteFrame(ends[1], other, {worker::TFrameType::Done, ""}));
    ASSERT_TRUE(worker::WriteFrame(ends[1], token, {worker::TFrameType::Done, "x"}));
    ::close(ends[1]);
    char bytes[256];
    const ssize_t n = ::read(ends[0], bytes, sizeof bytes);
    ::close(ends[0]);
    ASSERT_GT(n, 0);
    worker::TFrameBuffer forged(token);
    forged.Add(bytes, static_cast<std::size_t>(n));
    EXPECT_THROW(forged.Next(), worker::EMalformedFrame);
    worker::TFrameBuffer genuine(token);
    genuine.Add(bytes + n / 2, static_cast<std::size_t>(n - n / 2));
    const auto frame = genuine.Next();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->Payload, "x");
    worker::TFrameBuffer truncated(token);
    truncated.Add(bytes + n / 2, static_cast<std::size_t>(n - n / 2 - 1));
    EXPECT_FALSE(truncated.Next().has_value());
}

}  // namespace

namespace {

// The program itself, run as a script runs it, in a folder of its own.
struct TProgramRun {
    int Status = -1;
    std::string Output;  // standard output and standard error
    std::string Folder;
};

TProgramRun RunProgram(const std::vector<std::string>& arguments)
{
    char pattern[] = "/tmp/arccos-worker-test-XXXXXX";
    TProgramRun run;
    run.Folder = ::mkdtemp(pattern);
    outside::TProcessStart start;
    start.Arguments = {ARCCOS_BENCH_PATH};
    start.Arguments.insert(start.Arguments.end(), arguments.begin(), arguments.end());
    start.Folder = run.Folder;
    start.TimeLimit = std::chrono::seconds(120);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const outside::TProcessEnd end = outside::RunProcess(start);
    if (WIFEXITED(end.Status))
        run.Status = WEXITSTATUS(end.Status);
    for (const std::string& line : end.Lines)
        run.Output += line + "\n";
    return run;
}

std::string FileIn(const std::string& folder, const std::string& part)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(part) != std::string::npos) {
            std::ifstream in(entry.path());
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return {};
}

// Validate All goes on past the routine that hangs, writes the log with
// every other routine's lines and the failed one's, and says so with
// status 1, within the limit given.
TEST(WorkerProgramTest, ValidateAllLogsTheOthersAndEndsWithStatusOne)
{
    const TProgramRun run = RunProgram(
        {"/V", "--worker-limit", "0.5", "--function", std::string(PLANTED_FAULTS) + ":fault_endless:single"});
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find("arccos-bench: routine fault_endless (Single) failed in the validation: it did not "
                              "return within 0.5 s at x = 0.5999865"),
              std::string::npos)
        << run.Output;
    const std::string log = FileIn(run.Folder, "_Validation_");
    EXPECT_NE(log.find("ArcCos_PLW_IA32_1\tSingle\tPassed\t"), std::string::npos) << log;
    EXPECT_NE(log.find("ArcCos_PLW_IA32_1\tExtended\tPassed\t"), std::string::npos) << log;
    EXPECT_NE(log.find("fault_endless\tSingle\tFailed\tit did not return within 0.5 s at x = 0.5999865"),
              std::string::npos)
        << log;
    std::filesystem::remove_all(run.Folder);
}

// --benchmark measures and writes the other rows, and the failed one as
// Google Benchmark marks an error.
TEST(WorkerProgramTest, BenchmarkWritesTheOthersAndTheFailureAndEndsWithStatusOne)
{
    const TProgramRun run = RunProgram({"--benchmark", "--repetitions", "2", "--min-time", "0.002", "--mode",
                                        "throughput", "--filter", "QV|fault", "--json", "out.json", "--function",
                                        std::string(PLANTED_FAULTS) + ":fault_segv:single"});
    EXPECT_EQ(run.Status, 1) << run.Output;
    const std::string expected =
        "routine fault_segv (Single) failed in the benchmark: it crashed with signal SIGSEGV "
        "(Segmentation fault) at x = 0.6";
    EXPECT_NE(run.Output.find("arccos-bench: " + expected), std::string::npos) << run.Output;
    const std::string json = FileIn(run.Folder, "out.json");
    EXPECT_NE(json.find("\"ArcCos_QV_IA32_1/Single/throughput\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"error_message\": \"" + expected + "\""), std::string::npos) << json;
    std::filesystem::remove_all(run.Folder);
}

}  // namespace
