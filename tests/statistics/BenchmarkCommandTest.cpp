// The command's options and its output files, up to where a measurement
// would start, and a row whose measurement fails; the whole program's run
// is tested through compare.py.
#include "platform/Exceptions.h"
#include "platform/ProgressLine.h"
#include "statistics/BenchmarkCommand.h"
#include "statistics/BenchmarkContext.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TEST(BenchmarkCommandTest, ParsesItsOptionValues)
{
    EXPECT_EQ(ParseModeChoice("throughput"), TModeChoice::Throughput);
    EXPECT_EQ(ParseModeChoice("latency"), TModeChoice::Latency);
    EXPECT_EQ(ParseModeChoice("both"), TModeChoice::Both);
    // The words in any letter case.
    EXPECT_EQ(ParseModeChoice("Both"), TModeChoice::Both);
    EXPECT_EQ(ParseModeChoice("LATENCY"), TModeChoice::Latency);
    EXPECT_EQ(ParseModeChoice("ThroughPut"), TModeChoice::Throughput);
    for (const char* bad : {"", "throughput ", "lat", "bothx", "b0th"})
        EXPECT_FALSE(ParseModeChoice(bad)) << bad;

    EXPECT_EQ(ParseRepetitions("1"), 1);
    EXPECT_EQ(ParseRepetitions("5"), 5);
    EXPECT_EQ(ParseRepetitions("1000"), 1000);
    EXPECT_EQ(ParseRepetitions("010"), 10);
    for (const char* bad :
         {"", "0", "-1", "+2", "0x2", "1e2", "1001", "2.5", "5x", " 5", "99999999999", "99999999999999999999999"})
        EXPECT_FALSE(ParseRepetitions(bad)) << bad;

    // Any form strtod reads, the whole text.
    EXPECT_EQ(ParseMinSeconds("0.3"), 0.3);
    EXPECT_EQ(ParseMinSeconds("2"), 2.0);
    EXPECT_EQ(ParseMinSeconds(".001"), 0.001);
    EXPECT_EQ(ParseMinSeconds("60"), 60.0);
    EXPECT_EQ(ParseMinSeconds("1e-3"), 0.001);
    EXPECT_EQ(ParseMinSeconds("5E-2"), 0.05);
    EXPECT_EQ(ParseMinSeconds("+.05"), 0.05);
    EXPECT_EQ(ParseMinSeconds("6e1"), 60.0);
    EXPECT_EQ(ParseMinSeconds("0x1p-4"), 0.0625);
    for (const char* bad :
         {"", "0", "0.0", "-1", "60.5", "6.0000001e1", "1e3", "nan", "inf", "1..2", "0.3s", "0,3", "1e", "e-3", "0.3 "})
        EXPECT_FALSE(ParseMinSeconds(bad)) << bad;
}

struct TRun {
    int status;
    std::string out, err;
};

TRun RunCommand(const TBenchmarkOptions& options)
{
    std::ostringstream out, err, progressStream;
    TProgressLine progress(progressStream, false);
    const int status = RunBenchmarkCommand(options, out, err, progress);
    EXPECT_TRUE(progressStream.str().empty());
    return {status, out.str(), err.str()};
}

TEST(BenchmarkCommandTest, OptionsOutOfRangeAreRefusedBeforeAnyMeasurement)
{
    TBenchmarkOptions options;
    options.Repetitions = 0;
    TRun run = RunCommand(options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--repetitions"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());

    options = {};
    options.MinSeconds = 0;
    run = RunCommand(options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--min-time"), std::string::npos) << run.err;
}

class ResultFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/arccos-bench-command-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string dir_;
};

// A result file as the option gives it; an empty name gives none.
void Give(TBenchmarkOptions& options, const std::string& option, const std::string& file)
{
    if (!file.empty())
        options.Results.push_back({option, file});
}

TEST_F(ResultFileTest, AFileThatCannotBeWrittenFailsAtOnceAndLosesNothing)
{
    // A folder that does not exist, and a folder in place of the file.
    TBenchmarkOptions options;
    Give(options, "--json", dir_ + "/missing/a.json");
    TRun run = RunCommand(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + options.Results[0].File), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());

    options = {};
    Give(options, "--csv", dir_);
    run = RunCommand(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;

    // A file that may not be written (for anyone but root) is refused
    // although its folder may be written; so is a FIFO no one may write,
    // without waiting for a reader. Should either pass, the run is kept
    // short.
    std::vector<std::pair<std::string, std::string>> refused;
    const std::string fifo = dir_ + "/fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0444), 0);
    refused.push_back({fifo, ""});
    const std::string readOnly = dir_ + "/read-only.csv";
    std::ofstream(readOnly) << "old rows";
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    if (geteuid() != 0)
        refused.push_back({"", readOnly});
    for (const auto& [json, csv] : refused) {
        options = {};
        options.Repetitions = 1;
        options.MinSeconds = 0.001;
        Give(options, "--json", json);
        Give(options, "--csv", csv);
        run = RunCommand(options);
        EXPECT_EQ(run.status, 1) << json << csv;
        EXPECT_NE(run.err.find("cannot write " + json + csv), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    std::ifstream readBack(readOnly);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(readBack), {}), "old rows");

    // An existing file is kept as it was when another one fails.
    const std::string kept = dir_ + "/kept.json";
    std::ofstream(kept) << "old results";
    options = {};
    Give(options, "--json", kept);
    Give(options, "--csv", dir_ + "/missing/a.csv");
    run = RunCommand(options);
    EXPECT_EQ(run.status, 1);
    std::ifstream in(kept);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old results");
}

// Two formats in one file would leave the second alone: refused
// before anything is measured, the old file kept.
TEST_F(ResultFileTest, TwoResultOptionsNamingOneFileAreAUsageError)
{
    const std::string file = dir_ + "/results";
    std::ofstream(file) << "old results";
    for (const auto& [first, second] :
         {std::pair{"--json", "--csv"}, {"--markdown", "--json"}, {"--csv", "--markdown"}}) {
        SCOPED_TRACE(std::string(first) + " " + second);
        TBenchmarkOptions options;
        Give(options, first, file);
        Give(options, second, dir_ + "/./results");
        const TRun run = RunCommand(options);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find(std::string(first) + " and " + second + " both name " + file), std::string::npos)
            << run.err;
        std::ifstream in(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old results");
    }
}

// A routine whose measurement fails (as a worker's would) in its
// calibration or in a later repetition: the other rows are measured, the
// table and both files written with the row failed, the message on err,
// and the status 1; a routine measured elsewhere that does not fail is a
// row like any other.
TEST_F(ResultFileTest, AFailedRowIsWrittenEverywhereAndEndsWithStatusOne)
{
    const std::string message =
        "routine ArcCos_QV_IA32_1 (Double) failed in the benchmark: its worker process "
        "ended without its results";
    const struct {
        const char* Name;
        int FailingCall;  // of Measure, 1 the calibration's; 0: none
    } cases[] = {{"no failure", 0}, {"in the calibration", 1}, {"in the second repetition", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBenchmarkOptions options;
        options.Repetitions = 2;
        options.MinSeconds = 0.001;
        options.Modes = TModeChoice::Throughput;
        Give(options, "--json", dir_ + "/a.json");
        Give(options, "--csv", dir_ + "/a.csv");
        options.Keep = [](const std::string& name) { return name == "ArcCos_QV_IA32_1"; };
        int calls = 0;
        options.RowOf = [&](const TRoutine& routine) {
            TBenchmarkRow row = RoutineRow(routine);
            if (routine.Precision() == TPrecision::Double)
                // A millisecond a call: the calibration is one call.
                row.Measure = [&](TBenchmarkMode, std::uint32_t passes) {
                    if (++calls == c.FailingCall)
                        throw platform::ERoutineFailure(message);
                    return TRepetition{static_cast<std::uint64_t>(passes) * 7, 1e6, 1e6};
                };
            return row;
        };
        const TRun run = RunCommand(options);
        const bool fails = c.FailingCall != 0;
        EXPECT_EQ(calls, fails ? c.FailingCall : 3);
        EXPECT_EQ(run.status, fails ? 1 : 0) << run.err;
        EXPECT_EQ(run.err, fails ? "arccos-bench: " + message + "\n" : "");

        // The table: the other rows timed, this one failed, its message below.
        for (const char* precision : {"Single ", "Extended "})
            EXPECT_NE(run.out.find("\nArcCos_QV_IA32_1   " + std::string(precision)), std::string::npos) << run.out;
        const std::string doubleRow = "\nArcCos_QV_IA32_1   Double    throughput ";
        EXPECT_NE(run.out.find(doubleRow + (fails ? "   failed " : "1000000.000 ")), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("\nArcCos_QV_IA32_1 Double throughput failed: " + message + "\n") != std::string::npos,
                  fails)
            << run.out;

        // Both files written, the row in them failed or timed.
        const nlohmann::json json = nlohmann::json::parse(std::ifstream(options.Results[0].File));
        int errors = 0, doubleEntries = 0;
        for (const nlohmann::json& entry : json.at("benchmarks")) {
            errors += entry.contains("error_occurred") ? 1 : 0;
            if (entry.at("run_name") == "ArcCos_QV_IA32_1/Double/throughput") {
                ++doubleEntries;
                if (fails) {
                    EXPECT_EQ(entry.at("error_message"), message);
                    EXPECT_FALSE(entry.contains("real_time"));
                } else if (entry.at("run_type") == "iteration") {
                    EXPECT_EQ(entry.at("real_time"), 1e6);
                }
            }
        }
        EXPECT_EQ(errors, fails ? 1 : 0);
        // Two repetitions and four aggregates, or the one entry of the failure.
        EXPECT_EQ(doubleEntries, fails ? 1 : 6);
        std::ifstream csv(options.Results[1].File);
        std::string header, line, doubleLine;
        std::getline(csv, header);
        EXPECT_EQ(header.ends_with(",cycles_per_call,error"), fails) << header;
        while (std::getline(csv, line))
            if (line.rfind("ArcCos_QV_IA32_1,Double,", 0) == 0)
                doubleLine = line;
        // The last repetition's line (its cycles at the machine's own clock).
        const std::string expected = fails ? "ArcCos_QV_IA32_1,Double,throughput,,,,,,\"" + message + "\""
                                           : "ArcCos_QV_IA32_1,Double,throughput,1,7,1e+06,1e+06,";
        EXPECT_EQ(doubleLine.substr(0, fails ? std::string::npos : expected.size()), expected);
    }
}

TEST(BenchmarkContextTest, CpuListsAndCacheSizes)
{
    const struct {
        const char* list;
        int count;
    } lists[] = {{"0", 1}, {"0-3", 4}, {"0-3,8,10-11", 7}, {"", 0}, {"3-1", 0}, {"a", 0}, {"0,", 0}};
    for (const auto& c : lists)
        EXPECT_EQ(CountCpuList(c.list), c.count) << c.list;
    const struct {
        const char* text;
        long long bytes;
    } sizes[] = {{"32K", 32768}, {"1M", 1048576}, {"512", 512}, {"K", -1}, {"", -1}, {"12Q", -1}};
    for (const auto& c : sizes)
        EXPECT_EQ(CacheSizeBytes(c.text), c.bytes) << c.text;
}

TEST_F(ResultFileTest, CachesReadFromAFolderLikeSysfs)
{
    auto write = [](const std::string& path, const char* text) { std::ofstream(path) << text << '\n'; };
    const char* entries[][4] = {{"Data", "1", "48K", "0-1"}, {"Unified", "3", "32M", "0-15"}};
    for (int i = 0; i < 2; ++i) {
        const std::string folder = dir_ + "/index" + std::to_string(i);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        write(folder + "/type", entries[i][0]);
        write(folder + "/level", entries[i][1]);
        write(folder + "/size", entries[i][2]);
        write(folder + "/shared_cpu_list", entries[i][3]);
    }
    const std::vector<TCacheInfo> caches = ReadCaches(dir_);
    ASSERT_EQ(caches.size(), 2u);
    EXPECT_EQ(caches[0].Type, "Data");
    EXPECT_EQ(caches[0].Level, 1);
    EXPECT_EQ(caches[0].Size, 48 * 1024);
    EXPECT_EQ(caches[0].NumSharing, 2);
    EXPECT_EQ(caches[1].Size, 32LL * 1024 * 1024);
    EXPECT_EQ(caches[1].NumSharing, 16);
    EXPECT_TRUE(ReadCaches(dir_ + "/none").empty());
}

}  // namespace
