// The benchmark JSON as Python's json module (Debian's /usr/bin/python3, the
// one compare.py runs on) reads it: strictly as UTF-8, with a path and a
// host name of bytes that are no UTF-8, a time that is no number, and a
// double that must read back to its bits. What Python gets is checked there
// against what it computes itself: the raw bytes decoded with U+FFFD for
// each invalid sequence (Unicode's practice, which Python's "replace" and
// nlohmann's writer follow alike), the double from the bits given.
#include "PythonRun.h"
#include "statistics/BenchmarkJson.h"
#include "statistics/BenchmarkReport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace testpython;

const char* const ReadBack = R"PY(
import json, struct, sys

with open(sys.argv[1], encoding="utf-8", errors="strict") as f:
    document = json.load(f)
context, entries = document["context"], document["benchmarks"]
print("executable", context["executable"] == bytes.fromhex(sys.argv[2]).decode("utf-8", "replace"))
print("host", context["host_name"] == bytes.fromhex(sys.argv[3]).decode("utf-8", "replace"))
print("mhz", context["mhz_per_cpu"])
first, second = entries[0], entries[1]
print("nan", first["name"], first["real_time"], first["cycles_per_call"], type(first["cpu_time"]).__name__)
print("double", struct.pack(">d", second["real_time"]).hex() == sys.argv[4])
)PY";

TEST(BenchmarkJson, PythonReadsBackPathsOfAnyBytesAndNonFiniteTimes)
{
    if (access(Python, X_OK) != 0)
        GTEST_SKIP() << Python << " is missing";
    TBenchmarkRow row{"Lone", TPrecision::Single, [] {}, [](TBenchmarkMode, std::uint32_t) {}, {}};
    TItemResult result;
    result.Item = {0, TBenchmarkMode::Throughput};
    result.Passes = 10;
    result.Repetitions = {{70, 10, 11}, {70, 12, 13}};
    TBenchmarkReport report = MakeBenchmarkReport({row}, {result}, 2, 0.25, 2e9, {3e9});
    // A repetition too short to time, and one whose time takes 17 digits.
    report.Results[0].Repetitions[0].RealNsPerCall = NAN;
    report.Results[0].Repetitions[1].RealNsPerCall = 0.1 + 0.2;
    TBenchmarkContext context;
    // A program started from a folder whose name is Latin-1, not UTF-8.
    context.Executable = "/home/j\xf6rg/bin/arccos-bench\xff";
    context.HostName = "h\xc3\xb6st-\xe2\x82";
    context.MhzPerCpu = INFINITY;

    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "benchmark-json-read-back";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "benchmark.json";
    {
        std::ofstream out(file, std::ios::binary);
        WriteBenchmarkJson(out, context, report);
    }
    char bits[17];
    std::snprintf(bits, sizeof bits, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(0.1 + 0.2)));
    std::string out;
    ASSERT_TRUE(RunPython(ReadBack, {file.string(), Hex(context.Executable), Hex(context.HostName), bits}, out)) << out;
    EXPECT_EQ(out,
              "executable True\n"
              "host True\n"
              "mhz None\n"
              "nan Lone/Single/throughput None None float\n"
              "double True\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
