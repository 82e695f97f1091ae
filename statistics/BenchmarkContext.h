#pragma once
// Where a benchmark ran, as Google Benchmark's JSON describes it in its
// "context" object.
#include <string>
#include <vector>

struct TCacheInfo {
    std::string Type;  // "Data", "Instruction", "Unified"
    int Level = 0;
    long long Size = 0;  // bytes
    int NumSharing = 0;  // logical processors that share it
};

struct TBenchmarkContext {
    std::string Date;  // local time, ISO 8601 with the offset: 2026-12-22T07:08:06+00:00
    std::string HostName;
    // The CPU description (SystemInfoUnit's), for the table's header; the
    // JSON has it not, as Google Benchmark's has not.
    std::string Processor;
    std::string Executable;
    int NumCpus = 0;
    double MhzPerCpu = 0;
    // The core's clock that the cycles per call are counted in, and how it
    // was measured (CoreClockMethodText); none when empty.
    double CoreClockMhz = 0;
    std::string CoreClockMethod;
    std::vector<TCacheInfo> Caches;
    std::vector<double> LoadAvg;
    std::string LibraryBuildType;  // "release" or "debug"
};

// The machine as it is now; mhzPerCpu is the caller's measured rate.
TBenchmarkContext ReadBenchmarkContext(const std::string& executable, double mhzPerCpu);

// The caches of processor 0 from a sysfs folder such as
// /sys/devices/system/cpu/cpu0/cache, index0, index1, ... in order; none
// when the folder cannot be read.
std::vector<TCacheInfo> ReadCaches(const std::string& cacheFolder);

// The number of processors in a sysfs list such as "0-3,8,10-11" (7); 0 for
// a text that is no such list.
int CountCpuList(const std::string& list);

// "32K" -> 32768, "1M" -> 1048576, "512" -> 512; -1 for anything else.
long long CacheSizeBytes(const std::string& text);
