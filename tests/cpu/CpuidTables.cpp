/*
 * Answers CPUID queries from tables held in memory and swaps such a table in for the hardware
 * probes. A table is filled through Add, from literal registers or a recorded text dump, and is
 * then called like a function with a leaf number. Each call logs the leaf first and looks it up
 * second. Copies of a table have separate leaves but share one log, so the table kept by the guard
 * shows what the installed copy was asked. Guards must not overlap, because the end of either one
 * puts the hardware probes back for both.
 */
#include "tests/cpu/CpuidTables.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace cputables {

TCpuidTable::TCpuidTable(std::initializer_list<TCpuidRecord> records)
{
    for (const TCpuidRecord& r : records)
        Add(r.Leaf, r.Regs);
}

TCpuidTable& TCpuidTable::Add(std::uint32_t leaf, TCpuidRegs regs)
{
    // Assignment, not insertion: a later record for the same leaf replaces the earlier one.
    leaves_[leaf] = regs;
    return *this;
}

TCpuidTable& TCpuidTable::Add(const std::vector<TCpuidRecord>& records)
{
    for (const TCpuidRecord& r : records)
        Add(r.Leaf, r.Regs);
    return *this;
}

TCpuidRegs TCpuidTable::operator()(std::uint32_t leaf) const
{
    {
        // Logging works in a const method because only the pointer to the log is const here, not
        // the log. The lock covers the log alone, so no Add may run on this table while it is
        // being queried.
        std::lock_guard<std::mutex> guard(asked_->Lock);
        asked_->Leaves.push_back(leaf);
    }
    const auto found = leaves_.find(leaf);
    return found == leaves_.end() ? TCpuidRegs{} : found->second;
}

std::vector<std::uint32_t> TCpuidTable::Asked() const
{
    std::lock_guard<std::mutex> guard(asked_->Lock);
    return asked_->Leaves;
}

TCpuidTable TCpuidTable::FromCpuidToolOutput(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open the recorded CPUID table " + path);
    TCpuidTable table;
    std::string line;
    while (std::getline(in, line)) {
        // The "CPU:" heading must match exactly; a heading such as "CPU 0:" goes on to the parser
        // and throws.
        if (line.empty() || line[0] == '#' || line == "CPU:")
            continue;
        unsigned leaf, subleaf;
        TCpuidRegs r;
        // sscanf returns the number of fields converted, so a line cut off after ecx yields 5 and
        // is refused. Text after the edx value is not looked at.
        if (std::sscanf(line.c_str(), " 0x%x 0x%x: eax=0x%x ebx=0x%x ecx=0x%x edx=0x%x", &leaf, &subleaf, &r.EAX,
                        &r.EBX, &r.ECX, &r.EDX) != 6)
            throw std::runtime_error("unreadable line in " + path + ": " + line);
        // The table is keyed by leaf alone, so a line for sub-leaf 1 would overwrite sub-leaf 0 of
        // the same leaf.
        if (subleaf == 0)
            table.Add(leaf, r);
    }
    return table;
}

// Bits({0, 23}) gives 0x00800001. Bit numbers must stay below 32, as a wider shift is undefined; a
// repeated bit changes nothing.
std::uint32_t Bits(std::initializer_list<unsigned> bits)
{
    std::uint32_t value = 0;
    for (unsigned b : bits)
        value |= 1u << b;
    return value;
}

namespace {

// Packs four characters with the first in the lowest byte: "Genu" becomes 0x756E6547. Positions
// past the end of the text stay zero, and the unsigned char cast keeps bytes from 0x80 up from
// spreading their sign into the higher bytes.
std::uint32_t Chars4(std::string_view text, std::size_t from)
{
    std::uint32_t value = 0;
    for (std::size_t n = 0; n < 4; ++n)
        if (from + n < text.size())
            value |= std::uint32_t(static_cast<unsigned char>(text[from + n])) << (8 * n);
    return value;
}

}  // namespace

TCpuidRecord VendorLeaf(std::uint32_t maxLeaf, std::string_view vendor)
{
    // The maximum itself selects the leaf: 2 makes a record for leaf 0, 0x80000008 one for leaf
    // 0x80000000.
    const std::uint32_t leaf = maxLeaf >= 0x80000000 ? 0x80000000 : 0;
    // The middle of the text goes last, into EDX: "GenuineIntel" is stored as "Genu" in EBX,
    // "ntel" in ECX and "ineI" in EDX.
    return {leaf, {maxLeaf, Chars4(vendor, 0), Chars4(vendor, 8), Chars4(vendor, 4)}};
}

std::vector<TCpuidRecord> BrandLeaves(std::string_view brand)
{
    // Three leaves of four 4-byte registers hold 48 bytes. A brand of exactly 48 is accepted and
    // then has no zero at its end.
    if (brand.size() > 48)
        throw std::invalid_argument("a brand string has at most 48 bytes");
    std::vector<TCpuidRecord> leaves;
    for (std::uint32_t n = 0; n < 3; ++n) {
        const std::size_t at = 16 * n;
        leaves.push_back({0x80000002 + n,
                          {Chars4(brand, at), Chars4(brand, at + 4), Chars4(brand, at + 8), Chars4(brand, at + 12)}});
    }
    return leaves;
}

// Pentium III 500 MHz: no brand string, and like every Intel processor of
// its time it answers a leaf above its maximum with its highest leaf, so
// the extended maximum reads as leaf 2's EAX.
TCpuidTable PentiumIIIKatmai()
{
    // The answer above the maximum has to be entered as a record, because the table would give
    // zeros. 0x03020101 is below 0x80000000, so it cannot pass for an extended maximum.
    return TCpuidTable{
        VendorLeaf(2, "GenuineIntel"),
        {1, {0x00000673, 0x00000000, 0x00000000, 0x0387FBFF}},
        {2, {0x03020101, 0x00000000, 0x00000000, 0x0C040843}},
        {0x80000000, {0x03020101, 0x00000000, 0x00000000, 0x0C040843}},
    };
}

// Pentium 4 2.4 GHz with Hyper-Threading: two logical processors in one
// package, a brand string with the leading blanks of its time.
TCpuidTable Pentium4Northwood()
{
    TCpuidTable t{
        VendorLeaf(2, "GenuineIntel"),
        {1, {0x00000F27, 0x00020800, 0x00000000, 0xBFEBFBFF}},
        {2, {0x665B5001, 0x00000000, 0x00000000, 0x007B7040}},
        {0x80000000, {0x80000004, 0, 0, 0}},
        {0x80000001, {0, 0, 0, 0}},
    };
    t.Add(BrandLeaves("              Intel(R) Pentium(R) 4 CPU 2.40GHz"));
    return t;
}

// Athlon 64 X2 4400+ (Toledo): family 15, extended model 2, base model 11,
// SSE3, two cores.
TCpuidTable Athlon64X2()
{
    // In signature 0x00020FB1 the effective model is 2 * 16 + 11 = 43.
    TCpuidTable t{
        VendorLeaf(1, "AuthenticAMD"),
        {1, {0x00020FB1, 0x00020800, 0x00000001, 0x178BFBFF}},
        {0x80000000, {0x80000018, 0, 0, 0}},
        {0x80000001, {0x00020FB1, 0x00000000, 0x00000003, 0xE3D3FBFF}},
        {0x80000005, {0xFF08FF08, 0xFF20FF20, 0x40020140, 0x40020140}},
        {0x80000006, {0x00000000, 0x42004200, 0x04008140, 0x00000000}},
        {0x80000008, {0x00003028, 0x00000000, 0x00000001, 0x00000000}},
    };
    t.Add(BrandLeaves("AMD Athlon(tm) 64 X2 Dual Core Processor 4400+"));
    return t;
}

// VIA C3 (Ezra-T, family 6 model 8): MMX and 3DNow! without conditional
// moves, and the second-level size in the top byte of leaf 0x80000006 ECX.
TCpuidTable CentaurC3()
{
    // The top byte of 0x40040120 is 0x40, or 64; taking the top 16 bits instead would give 0x4004,
    // or 16388.
    return TCpuidTable{
        VendorLeaf(1, "CentaurHauls"),
        {1, {0x00000688, 0x00000000, 0x00000000, Bits({0, 1, 2, 3, 4, 5, 8, 12, 13, 23})}},
        {0x80000000, {0x80000006, 0, 0, 0}},
        {0x80000001, {0x00000688, 0, 0, Bits({31})}},
        {0x80000005, {0x00000000, 0x08800880, 0x40040120, 0x40040120}},
        {0x80000006, {0x00000000, 0x00000000, 0x40040120, 0x00000000}},
    };
}

// A processor whose basic leaves stop at 0. Leaves 1 and 2 hold values
// anyway, so reading them by mistake shows; the extended leaves are there.
TCpuidTable IntelMaxLeafZero()
{
    return TCpuidTable{
        VendorLeaf(0, "GenuineIntel"),
        {1, {0x00000673, 0x00020800, 0x00000001, 0x0387FBFF}},
        {2, {0x03020101, 0x00000000, 0x00000000, 0x0C040843}},
        {0x80000000, {0x80000001, 0, 0, 0}},
        {0x80000001, {0, 0, 0, Bits({29})}},
    };
}

// Pentium Pro: reports SEP but has no working SYSENTER.
TCpuidTable PentiumProWithSepQuirk()
{
    // Bit 11 in the list is the SEP report. Signature 0x00000619 reads as family 6, model 1,
    // stepping 9.
    return TCpuidTable{
        VendorLeaf(2, "GenuineIntel"),
        {1, {0x00000619, 0x00000000, 0x00000000, Bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15})}},
        {2, {0x03020101, 0x00000000, 0x00000000, 0x0A044206}},
        {0x80000000, {0x03020101, 0x00000000, 0x00000000, 0x0A044206}},
    };
}

// Parses the recording anew on each call, so every table returned has a log of its own.
TCpuidTable ThisMachine() { return TCpuidTable::FromCpuidToolOutput(ARCCOS_RECORDED_MACHINE_TABLE); }

TRecordedCpu::TRecordedCpu(TCpuidTable table, bool xmmRuns) : table_(std::move(table))
{
    // This has to be the member: the parameter has been moved from and no longer holds the log.
    cpuprobes::SetCpuid(table_);
    cpuprobes::SetCpuidPresence([] { return true; });
    cpuprobes::SetXmmInstructionRuns([xmmRuns] { return xmmRuns; });
}

TRecordedCpu::~TRecordedCpu() { cpuprobes::RestoreHardwareProbes(); }

}  // namespace cputables

// GoogleTest looks PrintTo up through the namespace of the argument's type, so the two overloads
// stand outside cputables.
void PrintTo(const TCpuInfo& info, std::ostream* os)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "{vendor %u, signature 0x%08X, family %u, model %u, base model %u, L1 code %u, L1 data %u, "
                  "L2 %u, L3 %u, features 0x%04X}",
                  unsigned(info.VendorIndex), info.ProcessorSignature, unsigned(info.EffectiveFamily),
                  unsigned(info.EffectiveModel), unsigned(info.BaseModel), unsigned(info.L1CodeCacheKB),
                  unsigned(info.L1DataCacheKB), unsigned(info.L2CacheKB), unsigned(info.L3CacheKB),
                  unsigned(info.Features.Bits));
    *os << text;
}

void PrintTo(const TCpuidRegs& r, std::ostream* os)
{
    // The text takes 45 characters: four numbers of 10, three blanks and two braces.
    char text[80];
    std::snprintf(text, sizeof text, "{0x%08X 0x%08X 0x%08X 0x%08X}", r.EAX, r.EBX, r.ECX, r.EDX);
    *os << text;
}
