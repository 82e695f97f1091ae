#include "sysinfo/SystemInfoSources.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <ctime>
#include <mutex>
#include <sched.h>
#include <utility>

namespace sysinfosources {

namespace {

struct TSources {
    TClockSource Clock;
    std::function<std::vector<int>()> ProcessorList;
    std::function<std::uint32_t()> ProcessorCount;
    std::function<std::map<int, std::uint32_t>()> KernelApicIds;
    TApicIdReader ApicIdReader;
    std::chrono::milliseconds ApicIdWait{ApicIdWaitMilliseconds};
    std::function<TOSVersionInfo()> OSVersion;
};

TSources& Sources()
{
    // Built on first use, so a Set function works even when called during another file's static
    // initialisation.
    static TSources sources;
    return sources;
}

}  // namespace

void SetClockSource(TClockSource source) { Sources().Clock = std::move(source); }
void SetProcessorList(std::function<std::vector<int>()> list) { Sources().ProcessorList = std::move(list); }
void SetProcessorCount(std::function<std::uint32_t()> count) { Sources().ProcessorCount = std::move(count); }
void SetKernelApicIds(std::function<std::map<int, std::uint32_t>()> ids) { Sources().KernelApicIds = std::move(ids); }
void SetApicIdReader(TApicIdReader reader) { Sources().ApicIdReader = std::move(reader); }
void SetApicIdWait(std::chrono::milliseconds wait) { Sources().ApicIdWait = wait; }
void SetOSVersionSource(std::function<TOSVersionInfo()> source) { Sources().OSVersion = std::move(source); }
// A fresh record has empty functions and the default wait, so a new member of TSources is restored
// here without further code.
void RestoreSystemSources() { Sources() = TSources{}; }

void ResetCpuClock()
{
    CpuClockMeasured = false;
    CpuClockHzCache = 0;
}

// The monotonic clock counts nanoseconds, so its frequency is fixed.
bool SystemQueryFrequency(std::int64_t& frequency)
{
    frequency = 1000000000;
    return true;
}

// The raw monotonic clock: not slewed by NTP, so a quarter second of it is a
// quarter second of the oscillator, as the performance counter is.
bool SystemQueryCounter(std::int64_t& counter)
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0)
        return false;
    // Widened before multiplying, so the product is 64-bit: 2 s and 500 ns give 2000000500.
    counter = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

std::vector<int> SystemProcessorList()
{
    // The mask may be wider than cpu_set_t: grow it until the kernel's fits.
    for (int capacity = CPU_SETSIZE;; capacity *= 2) {
        cpu_set_t* set = CPU_ALLOC(capacity);
        if (set == nullptr)
            platform::RaiseOSError(ENOMEM);
        const std::size_t size = CPU_ALLOC_SIZE(capacity);
        CPU_ZERO_S(size, set);
        // The kernel answers EINVAL while the buffer is smaller than its own mask; that error
        // alone leads to another, doubled attempt.
        if (sched_getaffinity(0, size, set) == 0) {
            std::vector<int> processors;
            for (int cpu = 0; cpu < capacity; ++cpu)
                if (CPU_ISSET_S(cpu, size, set))
                    processors.push_back(cpu);
            CPU_FREE(set);
            return processors;
        }
        // Saved first, since freeing the set may overwrite errno.
        const int error = errno;
        CPU_FREE(set);
        // Doubling stops once a capacity above 4194304 has failed, so a lasting EINVAL is raised
        // instead of looping forever.
        if (error != EINVAL || capacity > (1 << 22))
            platform::RaiseOSError(error);
    }
}

// The identifier is in bits 24 to 31 of EBX: 0x05100800 gives 5. It belongs to whichever processor
// executes the instruction, so the calling thread must be pinned for a meaningful answer.
std::uint32_t SystemApicId() { return (ExecuteCpuid(1).EBX >> 24) & 0xFF; }

namespace active {

bool QueryFrequency(std::int64_t& frequency)
{
    // A reference, not a copy: a replacement must not install another one for its own source while
    // it runs, as that would destroy the function being executed.
    const auto& f = Sources().Clock.QueryFrequency;
    return f ? f(frequency) : SystemQueryFrequency(frequency);
}

bool QueryCounter(std::int64_t& counter)
{
    const auto& f = Sources().Clock.QueryCounter;
    return f ? f(counter) : SystemQueryCounter(counter);
}

TClockMethod ClockMethod()
{
    const auto& f = Sources().Clock.Method;
    return f ? f() : ClockMethodOfProcessor();
}

std::int64_t TimeStampCounter()
{
    const auto& f = Sources().Clock.ReadTimeStampCounter;
    return f ? f() : ReadTimeStampCounter();
}

std::vector<int> ProcessorList()
{
    const auto& f = Sources().ProcessorList;
    return f ? f() : SystemProcessorList();
}

std::uint32_t ProcessorCount()
{
    const auto& f = Sources().ProcessorCount;
    return f ? f() : SystemProcessorCount();
}

std::map<int, std::uint32_t> KernelApicIds()
{
    const auto& f = Sources().KernelApicIds;
    return f ? f() : SystemKernelApicIds();
}

std::shared_ptr<const TApicIdReader> ApicIdReader()
{
    const auto& f = Sources().ApicIdReader;
    // Copied into shared ownership, so a worker still holding the reader can call it after the
    // source has been replaced or restored.
    return f ? std::make_shared<const TApicIdReader>(f) : nullptr;
}

std::chrono::milliseconds ApicIdWait() { return Sources().ApicIdWait; }

TOSVersionInfo OSVersion()
{
    const auto& f = Sources().OSVersion;
    return f ? f() : GetOSVersionInfo();
}

}  // namespace active
}  // namespace sysinfosources
