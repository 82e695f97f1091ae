/*
 * Checks the processor description text against CPUID tables, recorded or built by hand. A test
 * puts a TRecordedCpu in scope, sets the processors or their APIC identifiers and the measured
 * clock, and only then asks for the text, because the text joins all three sources. Some tests go
 * below the text and call the name lookup or the Intel and AMD count readers directly. The last
 * test uses no table and compares the real processor with what the kernel reports.
 */
#include "platform/Exceptions.h"
#include "tests/cpu/CpuidTables.h"
#include "tests/sysinfo/SysinfoTesting.h"

#include <algorithm>
#include <fstream>

using namespace cputables;

namespace {

class CpuDescription : public SysinfoTest {};

// Tells whether the code under test requested a leaf, so a test can prove that a leaf was left
// alone and not merely that its value had no effect.
bool WasAsked(const TCpuidTable& table, std::uint32_t leaf)
{
    // The list is held in a local so that begin and end belong to the same object, even if Asked
    // returns by value.
    const auto asked = table.Asked();
    return std::find(asked.begin(), asked.end(), leaf) != asked.end();
}

// An Intel-style processor without brand string or name: vendor, signature
// and the leaves the counts read.
TCpuidTable Plain(std::string_view vendor, std::uint32_t signature, std::uint32_t maxLeaf = 1,
                  std::uint32_t leaf1Ebx = 0, std::uint32_t leaf1Edx = 0, std::uint32_t leaf4Eax = 0)
{
    // Leaf 4 is in the table whatever maxLeaf says, so a reader that ignores the maximum picks up
    // a value and shows a wrong count. The extended maximum 0x80000001 lies below the brand
    // leaves, which keeps the brand string out of the text.
    return TCpuidTable{
        VendorLeaf(maxLeaf, vendor),
        {1, {signature, leaf1Ebx, 0, leaf1Edx}},
        {4, {leaf4Eax, 0, 0, 0}},
        {0x80000000, {0x80000001, 0, 0, 0}},
    };
}

// Bit 28 of EDX in leaf 1. Without it the logical count in EBX is not used and a package counts as
// one thread of one core.
constexpr std::uint32_t MultiThreading = 1u << 28;

// Leaf 1 keeps the logical processor count in bits 16 to 23 of EBX, so n must stay below 256.
// LogicalCount(4) is 0x00040000.
std::uint32_t LogicalCount(std::uint32_t n) { return n << 16; }

// Returns the value of the first line that starts with key, which is that of the first processor
// listed. The match is by prefix, so a short key can also hit a longer name. The result is empty
// if the file cannot be opened or no line fits.
std::string ProcCpuinfo(const std::string& key)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0 && line.find(':') != std::string::npos)
            return line.substr(line.find(':') + 2);
    return {};
}

}  // namespace

TEST_F(CpuDescription, PentiumIIIExample)
{
    // This table leads to the name table and not to a brand string: vendor GenuineIntel, family 6
    // and model 7 give the Katmai name.
    TRecordedCpu cpu(PentiumIIIKatmai());
    WithProcessors(1);
    ClockMeasuredAt(500000000);
    EXPECT_EQ(GetCpuDescriptionText(),
              "Intel Pentium III [Katmai] (GenuineIntel, type 0, family 6, model 7, stepping 3), 500.0 MHz");
}

TEST_F(CpuDescription, NorthwoodExampleWithTwoLogicalProcessors)
{
    TRecordedCpu cpu(Pentium4Northwood());
    // Identifiers 0 and 1 differ in the lowest bit, which marks two threads of one core. With one
    // core per package the text leaves out the core count and goes from logical to physical CPUs.
    WithApicIds({0, 1});
    ClockMeasuredAt(2400000000);
    EXPECT_EQ(GetCpuDescriptionText(),
              "Intel(R) Pentium(R) 4 CPU 2.40GHz (GenuineIntel, type 0, family 00F, "
              "model 02, stepping 7), 2400.0 MHz, 2 logical CPUs, 1 physical CPUs");
}

TEST_F(CpuDescription, RecordedTableOfThisMachine)
{
    // 15 cores of one package, one thread each; the kernel reported its TSC
    // at 2445.406 MHz.
    TRecordedCpu cpu(ThisMachine());
    // With one thread per core, logical CPUs and cores are the same number, so only the 15 cores
    // are named.
    WithProcessors(15);
    ClockMeasuredAt(2445406000);
    EXPECT_EQ(GetCpuDescriptionText(),
              "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), "
              "2445.4 MHz, 15 CPU cores, 1 physical CPUs");
}

TEST_F(CpuDescription, ClockUsesTheLocalesSeparatorAndOneDecimal)
{
    struct Case {
        char Separator;
        double Hz;
        const char* Clock;
    };
    // The values sit around the rounding to one decimal: 2445450001 Hz is 2445.450001 MHz and goes
    // up to 2445.5, and 999.96 MHz carries over into 1000.0. The last case shows that large values
    // get no thousands separator.
    const Case cases[] = {
        {',', 500000000, "500,0 MHz"},
        {'.', 2445406000, "2445.4 MHz"},
        {'.', 2445450001, "2445.5 MHz"},
        {'.', 999960000, "1000.0 MHz"},
        {'.', 0, "0.0 MHz"},
        {'.', 33333333.3, "33.3 MHz"},
        {',', 1234567890123.0, "1234567,9 MHz"},
    };
    for (const Case& c : cases) {
        // A maximum leaf of 0 leaves nothing before the clock, so the expected text is just a
        // comma, a blank and the clock.
        TRecordedCpu cpu(TCpuidTable{VendorLeaf(0, "GenuineIntel")});
        WithProcessors(1);
        // The separator is changed through the reference that FormatSettings returns, so it has to
        // be set before the text is built.
        platform::FormatSettings().DecimalSeparator = c.Separator;
        ClockMeasuredAt(c.Hz);
        EXPECT_EQ(GetCpuDescriptionText(), std::string(", ") + c.Clock) << c.Hz;
    }
}

TEST_F(CpuDescription, MaxLeafZeroGivesTheClockAlone)
{
    TRecordedCpu cpu(IntelMaxLeafZero());
    WithProcessors(1);
    ClockMeasuredAt(500000000);
    // The comma stays although nothing precedes it. Neither the signature leaf nor the extended
    // maximum may be requested when the processor reports 0 as its highest leaf.
    EXPECT_EQ(GetCpuDescriptionText(), ", 500.0 MHz");
    EXPECT_FALSE(WasAsked(cpu.Table(), 1));
    EXPECT_FALSE(WasAsked(cpu.Table(), 0x80000000));
}

TEST_F(CpuDescription, SignatureFormats)
{
    struct Case {
        std::uint32_t Signature;
        const char* Text;
    };
    // Worked example: 0x00120F35 has stepping 5, model 3, family F, type 0, extended model 2 and
    // extended family 01. Because the family is 15, the extensions are written in front as
    // hexadecimal digits, giving family 01F and model 23. For any lower family they are dropped
    // and one digit is shown for each.
    const Case cases[] = {
        {0x00000673, "CentaurHauls, type 0, family 6, model 7, stepping 3"},
        {0x00120F35, "CentaurHauls, type 0, family 01F, model 23, stepping 5"},
        {0x000106A5, "CentaurHauls, type 0, family 6, model A, stepping 5"},  // extension ignored below 15
        {0x00001632, "CentaurHauls, type 1, family 6, model 3, stepping 2"},
        {0x00002F4A, "CentaurHauls, type 2, family 00F, model 04, stepping A"},
        {0x00A00F11, "CentaurHauls, type 0, family 0AF, model 01, stepping 1"},
        {0x0FFF3FFF, "CentaurHauls, type 3, family FFF, model FF, stepping F"},
        {0x00000000, "CentaurHauls, type 0, family 0, model 0, stepping 0"},
    };
    for (const Case& c : cases) {
        // CentaurHauls gets no name for these signatures, so the text starts with the vendor. With
        // GenuineIntel, 0x00000673 would bring in the Katmai name.
        TRecordedCpu cpu(Plain("CentaurHauls", c.Signature));
        WithProcessors(1);
        ClockMeasuredAt(1e9);
        EXPECT_EQ(GetCpuDescriptionText(), std::string(c.Text) + ", 1000.0 MHz") << std::hex << c.Signature;
    }
}

TEST_F(CpuDescription, NameTableKeysOnVendorAndDisplayedFamilyAndModel)
{
    struct Case {
        const char* Vendor;
        std::uint32_t Family, Model;
        const char* Name;
    };
    // Family and model are the values as displayed, extensions included: extended family 1 with
    // family 15 is 0x1F and must not match the rows for 15. A missing model, an unknown vendor or
    // a vendor in other letter case gives an empty name, not an error.
    const Case cases[] = {
        {"GenuineIntel", 4, 0, "Intel 486 DX"},
        {"GenuineIntel", 4, 1, "Intel 486 DX"},
        {"GenuineIntel", 4, 6, ""},
        {"GenuineIntel", 4, 9, "Intel 486 DX/4-WB"},
        {"GenuineIntel", 5, 2, "Intel Pentium"},
        {"GenuineIntel", 5, 3, ""},
        {"GenuineIntel", 5, 8, "Intel Mobile Pentium MMX"},
        {"GenuineIntel", 6, 1, "Intel Pentium Pro"},
        {"GenuineIntel", 6, 7, "Intel Pentium III [Katmai]"},
        {"GenuineIntel", 6, 12, ""},
        {"GenuineIntel", 6, 13, "Intel Pentium M [Dothan]"},
        {"GenuineIntel", 15, 1, "Pentium 4 [Willamette]"},
        {"GenuineIntel", 15, 2, "Pentium 4 [Northwood]"},
        {"GenuineIntel", 15, 4, "Pentium 4 [Prescott]"},
        {"GenuineIntel", 15, 6, ""},
        {"GenuineIntel", 0x1F, 2, ""},   // extended family 1
        {"GenuineIntel", 15, 0x12, ""},  // extended model 1
        {"AuthenticAMD", 4, 3, "AMD 486 DX/2"},
        {"AuthenticAMD", 4, 15, "AMD Am5x86-WB"},
        {"AuthenticAMD", 5, 0, "AMD K5/SSA5"},
        {"AuthenticAMD", 5, 3, "AMD K5"},
        {"AuthenticAMD", 5, 7, "AMD K6"},
        {"AuthenticAMD", 5, 13, "AMD K6-2+ / K6-III+"},
        {"AuthenticAMD", 6, 2, "AMD Athlon"},
        {"AuthenticAMD", 6, 6, "AMD Athlon [Palamino]"},
        {"AuthenticAMD", 6, 10, "AMD Athlon [Barton]"},
        {"AuthenticAMD", 6, 5, ""},
        {"AuthenticAMD", 15, 4, "AMD Athlon 64"},
        {"AuthenticAMD", 15, 5, "AMD Athlon 64 FX / Opteron"},
        {"AuthenticAMD", 15, 0x2B, ""},
        {"CyrixInstead", 6, 7, ""},
        {"genuineintel", 6, 7, ""},
        {"", 6, 7, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupCpuName(c.Vendor, c.Family, c.Model), c.Name) << c.Vendor << " " << c.Family << " " << c.Model;
}

TEST_F(CpuDescription, NameOrBrandDependsOnTheExtendedMaximum)
{
    struct Case {
        std::uint32_t MaxExtendedLeaf;
        const char* Text;
    };
    // The brand string needs an extended maximum of at least 0x80000004, its last leaf. The
    // comparison has to be unsigned: as a signed number 0x80000004 is negative, and the answer 2,
    // from a processor without extended leaves, would pass.
    const Case cases[] = {
        {0x80000003, "Intel Pentium III [Katmai] (GenuineIntel, type 0, family 6, model 7, stepping 3)"},
        {0x80000004, "Brand Name (GenuineIntel, type 0, family 6, model 7, stepping 3)"},
        {0xC0000000, "Brand Name (GenuineIntel, type 0, family 6, model 7, stepping 3)"},
        {0x00000002, "Intel Pentium III [Katmai] (GenuineIntel, type 0, family 6, model 7, stepping 3)"},
    };
    for (const Case& c : cases) {
        TCpuidTable table = PentiumIIIKatmai();
        // The brand leaves are present in every case, so only the reported maximum decides between
        // name and brand.
        table.Add(0x80000000, {c.MaxExtendedLeaf, 0, 0, 0}).Add(BrandLeaves("Brand Name"));
        TRecordedCpu cpu(table);
        WithProcessors(1);
        ClockMeasuredAt(1e9);
        EXPECT_EQ(GetCpuDescriptionText(), std::string(c.Text) + ", 1000.0 MHz") << std::hex << c.MaxExtendedLeaf;
    }

    // Without name and brand string the signature stands alone.
    TCpuidTable table = Plain("GenuineIntel", 0x00120F23);
    TRecordedCpu cpu(table);
    WithProcessors(1);
    ClockMeasuredAt(1e9);
    EXPECT_EQ(GetCpuDescriptionText(), "GenuineIntel, type 0, family 01F, model 22, stepping 3, 1000.0 MHz");
}

TEST_F(CpuDescription, BrandStringTrimming)
{
    struct Case {
        const char* What;
        std::string Brand;
        std::string Text;
    };
    const std::string fortyEight = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";
    // The brand string is 48 bytes, 16 from each of three leaves, and ends at the first zero or at
    // the full length. Leading characters up to the blank are dropped, the rest is kept. The 0xA9
    // case needs an unsigned comparison, since as a signed char it is negative and would be cut.
    // An empty brand still leaves the brackets around the signature.
    const Case cases[] = {
        {"only blanks", std::string(48, ' '), ""},
        {"empty", "", ""},
        {"leading blanks", "      Intel(R) Core(TM)2 CPU", "Intel(R) Core(TM)2 CPU"},
        {"leading control characters", "\t\x01\x1F Name", "Name"},
        {"inner and trailing blanks kept", " A  B ", "A  B "},
        {"no zero byte: all 48", fortyEight, fortyEight},
        {"a code above 127 is not a blank", "\xA9 Name", "\xA9 Name"},
        {"ends at the first zero", std::string("Name\0Hidden", 11), "Name"},
    };
    for (const Case& c : cases) {
        TCpuidTable table = Plain("GenuineIntel", 0x000006F6);
        table.Add(0x80000000, {0x80000004, 0, 0, 0}).Add(BrandLeaves(c.Brand));
        TRecordedCpu cpu(table);
        WithProcessors(1);
        ClockMeasuredAt(1e9);
        EXPECT_EQ(GetCpuDescriptionText(),
                  c.Text + " (GenuineIntel, type 0, family 6, model F, stepping 6), 1000.0 MHz")
            << c.What;
    }
}

TEST_F(CpuDescription, CountSuffix)
{
    struct Case {
        const char* What;
        TCpuidTable Table;
        std::vector<std::uint32_t> ApicIds;
        std::string Suffix;
    };
    // Threads per core are the logical count divided by the cores, where leaf 4 holds cores minus
    // one from bit 26 up. For eight processors, 3u << 26 means 4 cores and 8 / 4 = 2 threads,
    // hence 8 logical CPUs, 4 cores and 1 package. Divisions drop the remainder: 2 processors over
    // 2 threads times 2 cores give 0 packages. If no identifier is odd, the threads do not count.
    // A single processor gets no suffix at all.
    const Case cases[] = {
        {"one processor", Plain("GenuineIntel", 0x6F6), {0}, ""},
        {"two, one thread and one core each", Plain("GenuineIntel", 0x6F6), {0, 1}, ", 2 physical CPUs"},
        {"four, two threads per core, two cores",
         Plain("GenuineIntel", 0x6F6, 4, LogicalCount(4), MultiThreading, 1u << 26),
         {0, 1, 2, 3},
         ", 4 logical CPUs, 2 CPU cores, 1 physical CPUs"},
        {"threads times cores above the count",
         Plain("GenuineIntel", 0x6F6, 4, LogicalCount(4), MultiThreading, 1u << 26),
         {0, 1},
         ", 2 logical CPUs, 1 CPU cores, 0 physical CPUs"},
        {"package of two, system shows one", Plain("GenuineIntel", 0xF27, 2, LogicalCount(2), MultiThreading), {0}, ""},
        {"two even identifiers",
         Plain("GenuineIntel", 0xF27, 2, LogicalCount(2), MultiThreading),
         {0, 2},
         ", 2 physical CPUs"},
        {"multi-threading bit clear", Plain("GenuineIntel", 0xF27, 2, LogicalCount(2), 0), {0, 1}, ", 2 physical CPUs"},
        {"logical count 0",
         Plain("GenuineIntel", 0xF27, 2, LogicalCount(0), MultiThreading),
         {0, 1},
         ", 2 physical CPUs"},
        {"cores without leaf 4",
         Plain("GenuineIntel", 0x6F6, 3, LogicalCount(2), MultiThreading, 1u << 26),
         {0, 1},
         ", 2 logical CPUs, 1 physical CPUs"},
        {"eight, four cores of two",
         Plain("GenuineIntel", 0x106A5, 11, LogicalCount(8), MultiThreading, 3u << 26),
         {0, 1, 2, 3, 4, 5, 6, 7},
         ", 8 logical CPUs, 4 CPU cores, 1 physical CPUs"},
        {"another vendor counts as Intel does",
         Plain("CentaurHauls", 0x6F6, 4, LogicalCount(2), MultiThreading, 1u << 26),
         {0, 1},
         ", 2 CPU cores, 1 physical CPUs"},
        {"AMD, two cores", Athlon64X2(), {0, 1}, ", 2 CPU cores, 1 physical CPUs"},
    };
    for (const Case& c : cases) {
        TRecordedCpu cpu(c.Table);
        WithApicIds(c.ApicIds);
        ClockMeasuredAt(1e9);
        const std::string text = GetCpuDescriptionText();
        const std::string ending = "1000.0 MHz" + c.Suffix;
        // Must stop the test if the text is too short, because the unsigned subtraction below
        // would wrap and substr would throw.
        ASSERT_GE(text.size(), ending.size()) << c.What;
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << c.What << ": " << text;
    }
}

TEST_F(CpuDescription, AmdCounts)
{
    struct Case {
        const char* What;
        TCpuidTable Table;
        std::vector<std::uint32_t> ApicIds;
        std::uint32_t Threads, Cores;
    };
    // AMD gives cores minus one in the low bits of ECX in leaf 0x80000008, so cores must be at
    // least 1 here. If leaf 4 were read by mistake, 7u << 26 would show up as 8 cores.
    auto amd = [](std::uint32_t maxLeaf, std::uint32_t ebx, std::uint32_t edx, std::uint32_t maxExtended,
                  std::uint32_t cores) {
        return TCpuidTable{VendorLeaf(maxLeaf, "AuthenticAMD"),
                           {1, {0x20FB1, ebx, 0, edx}},
                           {0x80000000, {maxExtended, 0, 0, 0}},
                           {0x80000008, {0, 0, cores - 1, 0}},
                           // Leaf 4 is not AMD's: a value here must not count.
                           {4, {7u << 26, 0, 0, 0}}};
    };
    // The first four cases each take away one condition for reading the counts and must fall back
    // to one thread and one core. With 4 logical processors and 2 cores there are 2 threads per
    // core, but only when the identifiers include odd ones.
    const Case cases[] = {
        {"max leaf 0", amd(0, LogicalCount(2), MultiThreading, 0x80000008, 2), {0, 1}, 1, 1},
        {"no multi-threading", amd(1, LogicalCount(2), 0, 0x80000008, 2), {0, 1}, 1, 1},
        {"logical count 0", amd(1, LogicalCount(0), MultiThreading, 0x80000008, 2), {0, 1}, 1, 1},
        {"no leaf 0x80000008", amd(1, LogicalCount(2), MultiThreading, 0x80000007, 2), {0, 1}, 1, 1},
        {"two cores", amd(1, LogicalCount(2), MultiThreading, 0x80000008, 2), {0, 1}, 1, 2},
        {"two threads of two cores", amd(1, LogicalCount(4), MultiThreading, 0x80000008, 2), {0, 1, 2, 3}, 2, 2},
        {"two threads, even identifiers", amd(1, LogicalCount(4), MultiThreading, 0x80000008, 2), {0, 2, 4, 6}, 1, 2},
        // More cores than logical processors would leave no thread per core;
        // it counts as one.
        {"cores above logical", amd(1, LogicalCount(1), MultiThreading, 0x80000008, 2), {0, 1}, 1, 2},
    };
    for (const Case& c : cases) {
        TRecordedCpu cpu(c.Table);
        WithApicIds(c.ApicIds);
        const TCpuCounts counts = ReadAmdCpuCounts();
        EXPECT_EQ(counts.ProcessorCount, c.ApicIds.size()) << c.What;
        EXPECT_EQ(counts.ThreadsPerCore, c.Threads) << c.What;
        EXPECT_EQ(counts.CoresPerPackage, c.Cores) << c.What;
    }
}

TEST_F(CpuDescription, MoreCoresThanLogicalProcessorsStillGivesAText)
{
    // ECX 3 means 4 cores against a logical count of 1, and 1 / 4 is 0. Unless that is raised to
    // one thread, the processor count would be divided by zero. With it, 4 processors make 4 cores
    // and 1 package.
    TRecordedCpu cpu(TCpuidTable{VendorLeaf(1, "AuthenticAMD"),
                                 {1, {0x20FB1, LogicalCount(1), 0, MultiThreading}},
                                 {0x80000000, {0x80000008, 0, 0, 0}},
                                 {0x80000008, {0, 0, 3, 0}}});
    WithApicIds({0, 1, 2, 3});
    ClockMeasuredAt(1e9);
    // The brand leaves are there but empty.
    EXPECT_EQ(GetCpuDescriptionText(),
              " (AuthenticAMD, type 0, family 00F, model 2B, stepping 1), 1000.0 MHz, 4 CPU cores, 1 physical CPUs");
}

TEST_F(CpuDescription, IntelCountsReadLeaf4OnlyFromMaxLeaf4)
{
    // The table is the same but for the maximum. At 3 the two logical processors are two threads
    // of one core; at 4 leaf 4 reports two cores, which leaves one thread each.
    for (std::uint32_t maxLeaf : {3u, 4u}) {
        TRecordedCpu cpu(Plain("GenuineIntel", 0x6F6, maxLeaf, LogicalCount(2), MultiThreading, 1u << 26));
        WithApicIds({0, 1});
        const TCpuCounts counts = ReadIntelCpuCounts();
        EXPECT_EQ(counts.CoresPerPackage, maxLeaf == 4 ? 2u : 1u);
        EXPECT_EQ(counts.ThreadsPerCore, maxLeaf == 4 ? 1u : 2u);
        EXPECT_EQ(WasAsked(cpu.Table(), 4), maxLeaf == 4);
    }
}

TEST_F(CpuDescription, AFailingThreadTestPropagates)
{
    TRecordedCpu cpu(Pentium4Northwood());
    WithProcessors(2);
    // The second entry, processor 1048576, does not exist and cannot be pinned. The table has
    // multi-threading on, so the thread test does run and its error must reach the caller instead
    // of becoming a wrong count.
    sysinfosources::SetProcessorList([] { return std::vector<int>{PinnableProcessors(1)[0], 1 << 20}; });
    ClockMeasuredAt(1e9);
    EXPECT_THROW(GetCpuDescriptionText(), platform::EOSError);
}

TEST_F(CpuDescription, ThisProcessorAsTheKernelNamesIt)
{
    const std::string modelName = ProcCpuinfo("model name");
    const std::string vendor = ProcCpuinfo("vendor_id");
    if (modelName.empty() || vendor.empty())
        GTEST_SKIP() << "no model name in /proc/cpuinfo";
    // No TRecordedCpu here: the leaves come from the real processor and only the clock is set.
    ClockMeasuredAt(2e9);
    const std::string text = GetCpuDescriptionText();
    // Only the start is compared, since signature and counts depend on the machine. The 2 covers
    // the blank and the opening bracket.
    EXPECT_EQ(text.substr(0, modelName.size() + 2 + vendor.size()), modelName + " (" + vendor) << text;
    RecordProperty("Description", text);
}
