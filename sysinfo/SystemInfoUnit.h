#pragma once
// The texts that describe where a benchmark or a validation ran: the
// processor with its clock, the compiler, the program version, the
// operating system. The log headers and the window caption are made of
// them.
#include "cpu/KestrionCPUID.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---- Processor clock -------------------------------------------------------

// Set once the first measurement has completed; the measured rate of the
// time-stamp counter in hertz.
extern bool CpuClockMeasured;
extern double CpuClockHzCache;

// The time-stamp counter's rate against the monotonic clock. The first call
// busy-waits: 20 ms where the processor reports an invariant counter, about
// 0.75 s elsewhere; later calls return the stored value. A failing clock
// raises platform::EOSError and leaves the state unmeasured.
double GetCpuClockHz();

// The measurement of GetCpuClockHz started on a thread of its own, so that
// what comes before a log header (the window coming up, the passes) runs
// meanwhile. One at a time, for the whole program: Start does nothing while
// one runs or once the clock is measured. Join waits for it, and the
// header's GetCpuClockHz then returns its rate; a measurement that failed
// leaves the clock unmeasured, so that the header's call measures again and
// raises the error where it always did. Stop ends an unfinished measurement
// early, storing nothing, and waits for the thread. Only the user-interface
// thread calls these, and nothing reads the clock while one runs.
void StartCpuClockInBackground();
void JoinCpuClockInBackground();
void StopCpuClockInBackground();

// A command's hold on it: started (or taken over, when it runs already)
// when made; stopped when destroyed before a Join, as when an error ends the
// command, so that no measurement outlives the command.
class TCpuClockInBackground {
public:
    TCpuClockInBackground();
    ~TCpuClockInBackground();
    TCpuClockInBackground(const TCpuClockInBackground&) = delete;
    TCpuClockInBackground& operator=(const TCpuClockInBackground&) = delete;

    void Join();
};

// RDTSC, neither serialised nor fenced.
std::int64_t ReadTimeStampCounter();

// ---- Processor description -------------------------------------------------

struct TCpuCounts {
    std::uint32_t ProcessorCount = 0;  // logical processors online, whatever the affinity
    std::uint32_t ThreadsPerCore = 1;
    std::uint32_t CoresPerPackage = 1;
};

// "<name> (<vendor>, type t, family f, model m, stepping s), <MHz> MHz<counts>",
// from CPUID afresh on every call.
std::string GetCpuDescriptionText();

// The name of a processor without a brand string; empty when not listed.
// Family and model are the displayed ones, with their extensions.
std::string LookupCpuName(std::string_view vendorText, std::uint32_t family, std::uint32_t model);

TCpuCounts ReadAmdCpuCounts();
TCpuCounts ReadIntelCpuCounts();

// The processors this process may run on (its affinity mask), ascending:
// where the APIC test pins its workers.
std::vector<int> UsableProcessors();

// Whether any of processorCount processors reports an odd initial APIC
// identifier. One worker runs on each usable processor, up to
// processorCount, pinned before it starts. Should the process be allowed
// fewer processors than that (a restricted affinity), the rest are the
// online processors it may not use, in ascending order, as the kernel
// recorded them when it brought them up; one the kernel names no identifier
// for cannot show an odd one. A failed thread start or pinning, or workers
// not done within 1000 ms, raise platform::EOSError.
bool AnyOddApicId(std::uint32_t processorCount);

constexpr int ApicIdWaitMilliseconds = 1000;

// Reads the initial APIC identifier of the processor the calling thread runs
// on, given that processor's position among the usable ones.
using TApicIdReader = std::function<std::uint32_t(std::size_t position)>;

// One worker's result slot: which of the usable processors it runs on, how
// it reads the identifier there (none: CPUID leaf 1), and what it read.
struct TApicIdSlot {
    std::size_t Position = 0;
    std::shared_ptr<const TApicIdReader> Reader;
    std::uint32_t Id = 0;
};

// The worker: reads the APIC identifier of the processor it runs on into its
// slot; returns 0.
std::uint32_t ApicIdThreadProc(TApicIdSlot& slot);

// ---- Environment texts -----------------------------------------------------

struct TVersionNumbers {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;

    friend bool operator==(const TVersionNumbers&, const TVersionNumbers&) = default;
};

// One word naming the compiler and its version, e.g. GCC12.2.0.
std::string GetCompilerIdText();

// "R- Q- O+"
std::string GetCompilerSettingsText();

// Major.Minor.Release of the running program's version note; 0.0.0
// without one.
std::string GetProgramVersionText();

// "%d.%d.%d" of Major, Minor, Release.
std::string VersionText(const TVersionNumbers& version);

// The version note of the named ELF file; all zeros when the file cannot be
// read, is not a 64-bit little-endian ELF file, or has no such note.
TVersionNumbers GetFileVersionNumbers(const std::string& fileName);

// The version note of the running program as it is loaded, also when the
// dynamic loader started it; all zeros without one.
TVersionNumbers GetLoadedProgramVersionNumbers();

// The operating system as the version texts see it: release numbers, a
// free text (the Windows service pack), the platform id, and for a platform
// that names itself, its name.
struct TOSVersionInfo {
    std::uint32_t MajorVersion = 0;
    std::uint32_t MinorVersion = 0;
    std::uint32_t BuildNumber = 0;
    std::uint32_t PlatformId = 0;
    std::string CSDVersion;  // at most 128 characters
    std::string Name;        // Linux: the distribution's PRETTY_NAME
};

constexpr std::uint32_t PlatformId9x = 1;
constexpr std::uint32_t PlatformIdNT = 2;
// Linux is a platform of its own, beside Windows' ids 0 to 3: its text is
// "<name> (Linux.<numbers>) ".
constexpr std::uint32_t PlatformIdLinux = 4;
constexpr std::size_t CSDVersionMaxLength = 128;

// uname(2) for the release numbers ("6.1.0-18-amd64" gives 6, 1, 0) and the
// distribution's PRETTY_NAME from os-release as the name ("Linux" without
// one); the free text stays empty. A failing uname raises platform::EOSError.
TOSVersionInfo GetOSVersionInfo();

// "<name> (NT.6.1.7601) <text>" and its variants, from a version record;
// on Linux "Debian GNU/Linux 12 (bookworm) (Linux.6.1.0) ".
std::string OSNameText(const TOSVersionInfo& info);
std::string GetOSNameText();

// "<vendor> MMX SSE SSE2 SSE3", each extension only when present.
std::string CpuFeatureText(const TCpuInfo& info);
std::string GetCpuFeatureText();  // of CpuInfo
