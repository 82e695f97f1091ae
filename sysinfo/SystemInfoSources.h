#pragma once
// Where SystemInfoUnit meets the system. Each source can be replaced, so the
// clock, the processor counts and the operating-system text can be tested on
// chosen values; an empty function puts the system's back.
#include "sysinfo/SystemInfoUnit.h"

#include <chrono>
#include <elf.h>
#include <functional>
#include <istream>
#include <map>
#include <memory>

namespace sysinfosources {

// How the time-stamp counter's rate is measured. Where the counter is
// invariant (it ticks at one rate in every power and clock state) nothing
// needs warming up, and 20 ms of a nanosecond clock give the rate to a few
// parts in a million, well inside the header's tenth of a megahertz.
// Elsewhere the counter may follow the core's clock, which the half second
// of spinning brings up before the quarter-second window opens.
enum class TClockMethod { WarmedQuarterSecond, ShortWindow };

// The performance counter, its frequency and the time-stamp counter. The two
// counter functions return false with errno set when they fail.
struct TClockSource {
    std::function<bool(std::int64_t& frequency)> QueryFrequency;
    std::function<bool(std::int64_t& counter)> QueryCounter;
    std::function<std::int64_t()> ReadTimeStampCounter;
    // The method in place of the processor's (ClockMethodOfProcessor).
    std::function<TClockMethod()> Method;
};
void SetClockSource(TClockSource source);

// The method for a processor whose highest extended CPUID leaf is
// maxExtendedLeaf and whose leaf 0x80000007 answered leaf80000007Edx (read
// only when that leaf exists).
TClockMethod ClockMethodFor(std::uint32_t maxExtendedLeaf, std::uint32_t leaf80000007Edx);

// The method for the processor ExecuteCpuid answers for.
TClockMethod ClockMethodOfProcessor();

// The counter's rate in hertz from `ticks` of it over `span` counts of a
// clock of `frequency` counts a second: the product in 128 bits, the
// quotient in extended precision, rounded to a double.
double ClockHzFromWindow(std::int64_t ticks, std::int64_t frequency, std::int64_t span);

// One measurement by the method given, whatever the processor, stored
// nowhere; for comparing the two methods.
double MeasureCpuClockHzBy(TClockMethod method);

// Back to "not measured", as at program start.
void ResetCpuClock();

// The clock measurements on threads of their own (TCpuClockInBackground)
// that have not ended yet.
int RunningClockMeasurements();

// The usable processors, in place of the affinity mask.
void SetProcessorList(std::function<std::vector<int>()> list);

// The processors online, in place of the kernel's count.
void SetProcessorCount(std::function<std::uint32_t()> count);

// The kernel's record of initial APIC identifiers, by processor number, in
// place of /proc/cpuinfo.
void SetKernelApicIds(std::function<std::map<int, std::uint32_t>()> ids);

// The worker's reading of its processor's APIC identifier, given the
// worker's position among the usable processors. The replacement runs on the
// worker threads.
void SetApicIdReader(TApicIdReader reader);

// How long AnyOddApicId waits for its workers.
void SetApicIdWait(std::chrono::milliseconds wait);

// The version record behind GetOSNameText.
void SetOSVersionSource(std::function<TOSVersionInfo()> source);

// Every source back to the system, the wait back to ApicIdWaitMilliseconds.
void RestoreSystemSources();

// The system's own sources, whatever is installed.
bool SystemQueryFrequency(std::int64_t& frequency);
bool SystemQueryCounter(std::int64_t& counter);
std::vector<int> SystemProcessorList();
std::uint32_t SystemProcessorCount();
std::map<int, std::uint32_t> SystemKernelApicIds();
std::uint32_t SystemApicId();

// The "initial apicid" of each processor block of a /proc/cpuinfo text, by
// its "processor" number; blocks without both are left out.
std::map<int, std::uint32_t> InitialApicIdsOf(std::istream& cpuinfo);

// The pieces of the system's version record: the release numbers of a
// kernel release text ("6.1.0-18-amd64": 6, 1, 0; missing numbers are 0),
// and the PRETTY_NAME of an os-release file's text, unquoted.
void ReadReleaseNumbers(const std::string& release, TOSVersionInfo& info);
std::string PrettyNameOf(std::istream& osRelease);

// The PRETTY_NAME of the first of the os-release files that exists; "Linux"
// when none does or it names nothing.
std::string DistributionName(const std::vector<std::string>& osReleaseFiles);

// The version note among the note segments of a loaded object's program
// headers, whose addresses are loadBias higher in memory; all zeros without
// one.
TVersionNumbers VersionNumbersOfSegments(const Elf64_Phdr* headers, std::size_t count, std::uintptr_t loadBias);

}  // namespace sysinfosources

// What the unit's functions call: the installed replacement, or else the
// system's source. For sysinfo's own files; a test installs sources with
// the Set functions above instead.
namespace sysinfosources::active {

bool QueryFrequency(std::int64_t& frequency);
bool QueryCounter(std::int64_t& counter);
std::int64_t TimeStampCounter();
TClockMethod ClockMethod();
std::vector<int> ProcessorList();
std::uint32_t ProcessorCount();
std::map<int, std::uint32_t> KernelApicIds();
// Null when none is installed.
std::shared_ptr<const TApicIdReader> ApicIdReader();
std::chrono::milliseconds ApicIdWait();
TOSVersionInfo OSVersion();

}  // namespace sysinfosources::active
