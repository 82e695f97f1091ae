/*
 * Builds the one-line text that names the processor, its clock rate and its logical, core and
 * package counts. CPUID supplies the vendor, signature and brand text; a processor without a brand
 * string is looked up by vendor, family and model in a table. The AMD and Intel count readers
 * divide logical processors by cores and, when more than one thread per core results, start one
 * pinned thread per usable processor to see whether an odd APIC identifier exists. Two threads of
 * a core differ in the lowest bit of that identifier, so without an odd one the count falls back
 * to one thread per core.
 */
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "sysinfo/SystemInfoSources.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace {

// Up to three models share one name. LookupCpuName skips negative entries, so a row can leave
// places unused without matching model 0.
struct TCpuNameRow {
    std::string_view Vendor;
    std::uint32_t Family;
    std::array<int, 3> Models;  // -1: unused
    std::string_view Name;
};

// Processors from before the brand string, by vendor, family and model.
const TCpuNameRow CpuNames[] = {
    {"GenuineIntel", 4, {0, 1, -1}, "Intel 486 DX"},
    {"GenuineIntel", 4, {2, -1, -1}, "Intel 486 SX"},
    {"GenuineIntel", 4, {3, -1, -1}, "Intel 486 DX/2"},
    {"GenuineIntel", 4, {4, -1, -1}, "Intel 486 SL"},
    {"GenuineIntel", 4, {5, -1, -1}, "Intel 486 SX/2"},
    {"GenuineIntel", 4, {7, -1, -1}, "Intel 486 DX/2-WB"},
    {"GenuineIntel", 4, {8, -1, -1}, "Intel 486 DX/4"},
    {"GenuineIntel", 4, {9, -1, -1}, "Intel 486 DX/4-WB"},
    {"GenuineIntel", 5, {0, 1, 2}, "Intel Pentium"},
    {"GenuineIntel", 5, {4, -1, -1}, "Intel Pentium MMX"},
    {"GenuineIntel", 5, {7, -1, -1}, "Intel Mobile Pentium"},
    {"GenuineIntel", 5, {8, -1, -1}, "Intel Mobile Pentium MMX"},
    {"GenuineIntel", 6, {1, -1, -1}, "Intel Pentium Pro"},
    {"GenuineIntel", 6, {3, -1, -1}, "Intel Pentium II [Klamath]"},
    {"GenuineIntel", 6, {5, -1, -1}, "Intel Pentium II [Deschutes]"},
    {"GenuineIntel", 6, {6, -1, -1}, "Intel Celeron [Mendocino]"},
    {"GenuineIntel", 6, {7, -1, -1}, "Intel Pentium III [Katmai]"},
    {"GenuineIntel", 6, {8, -1, -1}, "Intel Pentium III [Coppermine]"},
    {"GenuineIntel", 6, {9, -1, -1}, "Intel Pentium M [Banias]"},
    {"GenuineIntel", 6, {10, -1, -1}, "Intel Pentium III Xeon"},
    {"GenuineIntel", 6, {11, -1, -1}, "Intel Pentium III"},
    {"GenuineIntel", 6, {13, -1, -1}, "Intel Pentium M [Dothan]"},
    {"GenuineIntel", 15, {0, 1, -1}, "Pentium 4 [Willamette]"},
    {"GenuineIntel", 15, {2, -1, -1}, "Pentium 4 [Northwood]"},
    {"GenuineIntel", 15, {3, 4, -1}, "Pentium 4 [Prescott]"},
    {"AuthenticAMD", 4, {3, -1, -1}, "AMD 486 DX/2"},
    {"AuthenticAMD", 4, {7, -1, -1}, "AMD 486 DX/2-WB"},
    {"AuthenticAMD", 4, {8, -1, -1}, "AMD 486 DX/4"},
    {"AuthenticAMD", 4, {9, -1, -1}, "AMD 486 DX/4-WB"},
    {"AuthenticAMD", 4, {14, -1, -1}, "AMD Am5x86-WT"},
    {"AuthenticAMD", 4, {15, -1, -1}, "AMD Am5x86-WB"},
    {"AuthenticAMD", 5, {0, -1, -1}, "AMD K5/SSA5"},
    {"AuthenticAMD", 5, {1, 2, 3}, "AMD K5"},
    {"AuthenticAMD", 5, {6, 7, -1}, "AMD K6"},
    {"AuthenticAMD", 5, {8, -1, -1}, "AMD K6-2"},
    {"AuthenticAMD", 5, {9, -1, -1}, "AMD K6-3"},
    {"AuthenticAMD", 5, {13, -1, -1}, "AMD K6-2+ / K6-III+"},
    {"AuthenticAMD", 6, {0, 1, 2}, "AMD Athlon"},
    {"AuthenticAMD", 6, {3, -1, -1}, "AMD Duron"},
    {"AuthenticAMD", 6, {4, -1, -1}, "AMD Athlon [Thunderbird]"},
    {"AuthenticAMD", 6, {6, -1, -1}, "AMD Athlon [Palamino]"},
    {"AuthenticAMD", 6, {7, -1, -1}, "AMD Duron [Morgan]"},
    {"AuthenticAMD", 6, {8, -1, -1}, "AMD Athlon [Thoroughbred]"},
    {"AuthenticAMD", 6, {10, -1, -1}, "AMD Athlon [Barton]"},
    {"AuthenticAMD", 15, {4, -1, -1}, "AMD Athlon 64"},
    {"AuthenticAMD", 15, {5, -1, -1}, "AMD Athlon 64 FX / Opteron"},
};

// Lowest byte first, the order in which CPUID packs text into a register: 0x64636261 appends
// "abcd".
void AppendRegisterBytes(std::string& text, std::uint32_t reg)
{
    for (int n = 0; n < 4; ++n)
        text += static_cast<char>(reg >> (8 * n));
}

// The 12 characters of leaf 0, up to a zero byte.
std::string VendorText(const TCpuidRegs& leaf0)
{
    std::string text;
    // CPUID spreads the vendor text over EBX, EDX, ECX in this order, not alphabetically; any
    // other order would match no row of CpuNames and miss the "AuthenticAMD" test.
    AppendRegisterBytes(text, leaf0.EBX);
    AppendRegisterBytes(text, leaf0.EDX);
    AppendRegisterBytes(text, leaf0.ECX);
    return text.substr(0, text.find('\0'));
}

// Three leaves of 16 bytes give at most 48 characters. The caller must first have checked that the
// extended leaves reach 0x80000004.
std::string BrandText()
{
    std::string bytes;
    for (std::uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
        const TCpuidRegs r = ExecuteCpuid(leaf);
        for (std::uint32_t reg : {r.EAX, r.EBX, r.ECX, r.EDX})
            AppendRegisterBytes(bytes, reg);
    }
    // Without a zero byte find returns npos, and erase would throw for a position past the end;
    // the minimum turns that case into erasing nothing.
    bytes.erase(std::min(bytes.find('\0'), bytes.size()));
    // Some processors pad the brand text with leading blanks. The comparison is unsigned so that
    // bytes above 127 do not count as blanks.
    std::size_t start = 0;
    while (start < bytes.size() && static_cast<unsigned char>(bytes[start]) <= 32)
        ++start;
    return bytes.substr(start);
}

// snprintf returns the length it wanted to write, which can exceed the buffer. The result is
// therefore cut to the 159 characters that fit, and a negative return gives an empty string.
std::string Printf(const char* pattern, auto... values)
{
    char text[160];
    const int n = std::snprintf(text, sizeof text, pattern, values...);
    return std::string(text, n < 0 ? 0 : std::min<std::size_t>(std::size_t(n), sizeof text - 1));
}

// Splits EAX of leaf 1 into its bit fields. The extended fields join in only when the family field
// is 15: 0x00020F51 gives type 0, family 00F, model 25 (5 plus 0x20) and stepping 1.
std::string SignatureText(const std::string& vendor, std::uint32_t eax)
{
    const std::uint32_t type = (eax >> 12) & 3;
    const std::uint32_t familyField = (eax >> 8) & 0xF;
    std::uint32_t family = familyField;
    std::uint32_t model = (eax >> 4) & 0xF;
    const std::uint32_t stepping = eax & 0xF;
    if (familyField == 15) {
        family = 15 + ((eax >> 16) & 0xFF0);
        model += (eax >> 12) & 0xF0;
        return Printf("%s, type %X, family %03X, model %02X, stepping %X", vendor.c_str(), type, family, model,
                      stepping);
    }
    return Printf("%s, type %X, family %X, model %X, stepping %X", vendor.c_str(), type, family, model, stepping);
}

// Must stay the same calculation as in SignatureText, so that the table is searched by the family
// that the text shows.
std::uint32_t DisplayedFamily(std::uint32_t eax)
{
    const std::uint32_t field = (eax >> 8) & 0xF;
    return field == 15 ? 15 + ((eax >> 16) & 0xFF0) : field;
}

// The counterpart for the model: bits 16 to 19 become the high digit, and only for family field
// 15.
std::uint32_t DisplayedModel(std::uint32_t eax)
{
    const std::uint32_t model = (eax >> 4) & 0xF;
    return ((eax >> 8) & 0xF) == 15 ? model + ((eax >> 12) & 0xF0) : model;
}

// "%.1f" with the locale's decimal separator. to_chars, unlike printf,
// ignores the C locale, which the toolkit sets from the environment.
std::string FixedOneDecimal(double value)
{
    // Room for the largest double, whose 309 digits, sign, point and one decimal stay below 400,
    // so to_chars cannot run out of space.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    std::string s(text, result.ptr);
    const auto point = s.find('.');
    // Infinity and NaN are written without a point, hence the check.
    if (point != std::string::npos)
        s[point] = platform::FormatSettings().DecimalSeparator;
    return s;
}

std::uint32_t OnlineProcessorCount() { return sysinfosources::active::ProcessorCount(); }

}  // namespace

std::vector<int> UsableProcessors() { return sysinfosources::active::ProcessorList(); }

// Returns an empty string when no row matches; the caller then shows the signature alone.
std::string LookupCpuName(std::string_view vendorText, std::uint32_t family, std::uint32_t model)
{
    for (const TCpuNameRow& row : CpuNames)
        if (row.Vendor == vendorText && row.Family == family)
            for (int m : row.Models)
                if (m >= 0 && std::uint32_t(m) == model)
                    return std::string(row.Name);
    return {};
}

// GetCpuClockHz spins for about three quarters of a second unless the rate is already stored. It
// reads that stored state without a lock, so a measurement started in the background has to be
// joined before this is called.
std::string GetCpuDescriptionText()
{
    const TCpuidRegs leaf0 = ExecuteCpuid(0);
    const std::uint32_t maxLeaf = leaf0.EAX;
    const std::string vendor = VendorText(leaf0);
    // On the x87 like all of the program's arithmetic, then held as a double.
    const double mhz = static_cast<double>(static_cast<long double>(GetCpuClockHz()) / 1000000.0L);

    std::string text;
    if (maxLeaf >= 1) {
        const std::uint32_t eax = ExecuteCpuid(1).EAX;
        text = SignatureText(vendor, eax);
        const std::uint32_t maxExtendedLeaf = ExecuteCpuid(0x80000000).EAX;
        // 0x80000004 is the last of the three brand leaves; below it the name can come only from
        // the table.
        if (maxExtendedLeaf < 0x80000004) {
            const std::string name = LookupCpuName(vendor, DisplayedFamily(eax), DisplayedModel(eax));
            if (!name.empty())
                text = name + " (" + text + ")";
        } else {
            text = BrandText() + " (" + text + ")";
        }
    }

    // Every vendor other than "AuthenticAMD" is counted the Intel way.
    const TCpuCounts counts = vendor == "AuthenticAMD" ? ReadAmdCpuCounts() : ReadIntelCpuCounts();
    std::string suffix;
    // With 16 processors, 2 threads per core and 8 cores per package this adds ", 16 logical CPUs,
    // 8 CPU cores, 1 physical CPUs". A run restricted to 4 of them gives 4, 2 and 0.
    if (counts.ProcessorCount > 1) {
        if (counts.ThreadsPerCore > 1)
            suffix += ", " + std::to_string(counts.ProcessorCount) + " logical CPUs";
        if (counts.CoresPerPackage > 1)
            suffix += ", " + std::to_string(counts.ProcessorCount / counts.ThreadsPerCore) + " CPU cores";
        // The product can exceed the count on a restricted run; it is
        // written as it comes, 0 included. It is never 0 itself.
        const std::uint64_t perPackage = std::uint64_t(counts.ThreadsPerCore) * counts.CoresPerPackage;
        suffix += ", " + std::to_string(counts.ProcessorCount / perPackage) + " physical CPUs";
    }
    return text + ", " + FixedOneDecimal(mhz) + " MHz" + suffix;
}

// Each early return keeps the counts found so far and leaves the others at the defaults of
// TCpuCounts.
TCpuCounts ReadAmdCpuCounts()
{
    TCpuCounts counts;
    counts.ProcessorCount = OnlineProcessorCount();
    if (ExecuteCpuid(0).EAX == 0)
        return counts;
    const TCpuidRegs leaf1 = ExecuteCpuid(1);
    // Bit 28 of EDX says that the logical processor count in EBX bits 16 to 23 is meaningful.
    if (((leaf1.EDX >> 28) & 1) == 0)
        return counts;
    const std::uint32_t logical = (leaf1.EBX >> 16) & 0xFF;
    if (logical == 0)
        return counts;
    if (ExecuteCpuid(0x80000000).EAX < 0x80000008)
        return counts;
    // The low byte of ECX holds the number of cores minus one. With 7 there and 16 logical
    // processors, 8 cores of 2 threads result, which AnyOddApicId then has to confirm.
    counts.CoresPerPackage = (ExecuteCpuid(0x80000008).ECX & 0xFF) + 1;
    counts.ThreadsPerCore = logical / counts.CoresPerPackage;
    // More cores than logical processors (some hypervisors report that)
    // would leave no thread per core and a division by zero in the text.
    if (counts.ThreadsPerCore == 0)
        counts.ThreadsPerCore = 1;
    else if (counts.ThreadsPerCore > 1 && !AnyOddApicId(counts.ProcessorCount))
        counts.ThreadsPerCore = 1;
    return counts;
}

TCpuCounts ReadIntelCpuCounts()
{
    TCpuCounts counts;
    counts.ProcessorCount = OnlineProcessorCount();
    const std::uint32_t maxLeaf = ExecuteCpuid(0).EAX;
    // Bits 26 to 31 hold the number of cores minus one. Read before the check of bit 28, so the
    // core count survives the early return there.
    if (maxLeaf >= 4)
        counts.CoresPerPackage = (ExecuteCpuid(4).EAX >> 26) + 1;
    if (maxLeaf == 0)
        return counts;
    const TCpuidRegs leaf1 = ExecuteCpuid(1);
    if (((leaf1.EDX >> 28) & 1) == 0)
        return counts;
    counts.ThreadsPerCore = ((leaf1.EBX >> 16) & 0xFF) / counts.CoresPerPackage;
    // A zero quotient, from a zero field or more cores than logical processors, becomes 1 because
    // GetCpuDescriptionText divides by this count.
    if (counts.ThreadsPerCore == 0)
        counts.ThreadsPerCore = 1;
    else if (counts.ThreadsPerCore > 1 && !AnyOddApicId(counts.ProcessorCount))
        counts.ThreadsPerCore = 1;
    return counts;
}

// An installed reader is asked by position in the list of usable processors, not by processor
// number. Without one the identifier is read on the thread's own processor, which is why the
// worker has to be pinned.
std::uint32_t ApicIdThreadProc(TApicIdSlot& slot)
{
    slot.Id = slot.Reader ? (*slot.Reader)(slot.Position) : sysinfosources::SystemApicId();
    return 0;
}

namespace {

// The slots, and the reader in them, live as long as the last worker, so a
// worker that outlives the wait still reads and writes memory of its own.
struct TApicIdRun {
    // Sized before the first worker starts and not resized afterwards, since workers hold
    // references into it.
    std::vector<TApicIdSlot> Slots;
};

// Each worker gets its own start record, whose shared pointer keeps the run alive for it.
struct TWorkerStart {
    std::shared_ptr<TApicIdRun> Run;
    std::size_t Index;
};

void* ApicIdWorker(void* argument)
{
    // Takes ownership of the record, so it and its share of the run are released when the worker
    // ends.
    const std::unique_ptr<TWorkerStart> start(static_cast<TWorkerStart*>(argument));
    try {
        ApicIdThreadProc(start->Run->Slots[start->Index]);
    } catch (...) {
        // Nothing may leave a thread; the slot keeps 0.
    }
    return nullptr;
}

// Joins or lets go of every started worker, whatever way the test ends.
class TWorkers {
public:
    // Detaching does not wait, so a stuck worker cannot hold up the caller. A joined thread's
    // handle is no longer valid and must be left out.
    ~TWorkers()
    {
        for (std::size_t i = 0; i < threads_.size(); ++i)
            if (!joined_[i])
                pthread_detach(threads_[i]);
    }
    void Add(pthread_t thread)
    {
        threads_.push_back(thread);
        joined_.push_back(false);
    }
    // Waits for all, up to one common deadline; 0 or the first error.
    int JoinAll(std::chrono::milliseconds wait)
    {
        // The deadline is absolute and on the same clock as the join below, so setting the system
        // time does not move it.
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        // The milliseconds may carry into the seconds: 1500 ms added at 700000000 ns gives
        // 1200000000 ns, so 2 seconds are added and 200000000 ns remain.
        const long long ns = deadline.tv_nsec + (wait.count() % 1000) * 1000000LL;
        deadline.tv_sec += static_cast<time_t>(wait.count() / 1000 + ns / 1000000000);
        deadline.tv_nsec = static_cast<long>(ns % 1000000000);
        int firstError = 0;
        // Goes on after an error, so workers that have finished are still joined even once the
        // deadline has passed.
        for (std::size_t i = 0; i < threads_.size(); ++i) {
            const int error = pthread_clockjoin_np(threads_[i], nullptr, CLOCK_MONOTONIC, &deadline);
            if (error == 0)
                joined_[i] = true;
            else if (firstError == 0)
                firstError = error;
        }
        return firstError;
    }

private:
    std::vector<pthread_t> threads_;
    std::vector<bool> joined_;
};

// Limits the processor set to about half a megabyte.
constexpr int MaxProcessorNumber = 1 << 22;

// A thread attribute pinning to one processor, released on every path.
class TPinnedAttributes {
public:
    explicit TPinnedAttributes(int processor)
    {
        // No kernel numbers processors beyond a few million; a number outside
        // that is an error, not an allocation of its size.
        if (processor < 0 || processor > MaxProcessorNumber)
            platform::RaiseOSError(EINVAL);
        // Allocated to measure because a plain cpu_set_t ends at 1024 processors. Numbers start at
        // 0, so processor n needs n + 1 bits.
        set_ = CPU_ALLOC(processor + 1);
        if (set_ == nullptr)
            platform::RaiseOSError(ENOMEM);
        const std::size_t size = CPU_ALLOC_SIZE(processor + 1);
        CPU_ZERO_S(size, set_);
        CPU_SET_S(processor, size, set_);
        // A constructor that throws does not get its destructor run, so each failure from here on
        // releases by hand what has been acquired.
        int error = pthread_attr_init(&attributes_);
        if (error != 0) {
            CPU_FREE(set_);
            platform::RaiseOSError(error);
        }
        error = pthread_attr_setaffinity_np(&attributes_, size, set_);
        if (error != 0) {
            pthread_attr_destroy(&attributes_);
            CPU_FREE(set_);
            platform::RaiseOSError(error);
        }
    }
    // May run as soon as pthread_create has returned; the new thread no longer needs the
    // attributes.
    ~TPinnedAttributes()
    {
        pthread_attr_destroy(&attributes_);
        CPU_FREE(set_);
    }
    // A copy would free the same set twice.
    TPinnedAttributes(const TPinnedAttributes&) = delete;
    TPinnedAttributes& operator=(const TPinnedAttributes&) = delete;
    const pthread_attr_t* Get() const { return &attributes_; }

private:
    cpu_set_t* set_ = nullptr;
    pthread_attr_t attributes_;
};

// The processors beyond the usable ones cannot run a worker; the identifiers
// the kernel read from them when it brought them up answer for them.
bool AnyOddRecordedApicId(const std::vector<int>& usable, std::size_t count)
{
    // Also keeps the decrement below from wrapping around at 0.
    if (count == 0)
        return false;
    for (const auto& [processor, id] : sysinfosources::active::KernelApicIds()) {
        if (std::find(usable.begin(), usable.end(), processor) != usable.end())
            continue;
        if (id & 1)
            return true;
        // Looks at no more than count identifiers, lowest processor number first, as the map is
        // ordered.
        if (--count == 0)
            break;
    }
    return false;
}

}  // namespace

// Raises an OS error when a thread cannot be created or the wait runs out; the workers already
// started are then detached and keep their run alive.
bool AnyOddApicId(std::uint32_t processorCount)
{
    const std::vector<int> processors = UsableProcessors();
    // Never more than processorCount, so the subtraction in the last line cannot wrap. With 8
    // processors and 4 usable ones, 4 are asked by threads and up to 4 from the kernel's records.
    const std::size_t pinned = std::min<std::size_t>(processorCount, processors.size());

    auto run = std::make_shared<TApicIdRun>();
    run->Slots.resize(pinned);
    const auto reader = sysinfosources::active::ApicIdReader();
    for (std::size_t i = 0; i < pinned; ++i) {
        run->Slots[i].Position = i;
        run->Slots[i].Reader = reader;
    }

    TWorkers workers;
    for (std::size_t i = 0; i < pinned; ++i) {
        // Pinned in the attributes, so the worker's first instruction already
        // runs on its processor.
        const TPinnedAttributes attributes(processors[i]);
        // Still owned here until the thread exists, so a failed pthread_create frees it.
        auto start = std::make_unique<TWorkerStart>(TWorkerStart{run, i});
        pthread_t thread;
        const int error = pthread_create(&thread, attributes.Get(), ApicIdWorker, start.get());
        if (error != 0)
            platform::RaiseOSError(error);
        start.release();  // the worker owns it now
        workers.Add(thread);
    }

    // The error has to be raised before the slots are read: after a timeout a worker may still be
    // writing to its slot.
    const int error = workers.JoinAll(sysinfosources::active::ApicIdWait());
    if (error != 0)
        platform::RaiseOSError(error);

    // A worker whose reader threw left 0, which counts as even.
    for (const TApicIdSlot& slot : run->Slots)
        if (slot.Id & 1)
            return true;
    return AnyOddRecordedApicId(processors, processorCount - pinned);
}
