#pragma once
// Recorded processors for the probing tests: a table from CPUID leaf to the
// four registers, and a guard that puts one in place of the instruction.
// A leaf missing from a table answers zeros.
#include "cpu/CpuProbes.h"
#include "cpu/KestrionCPUID.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cputables {

struct TCpuidRecord {
    std::uint32_t Leaf;
    TCpuidRegs Regs;
};

class TCpuidTable {
public:
    TCpuidTable() = default;
    TCpuidTable(std::initializer_list<TCpuidRecord> records);

    TCpuidTable& Add(std::uint32_t leaf, TCpuidRegs regs);
    TCpuidTable& Add(const std::vector<TCpuidRecord>& records);
    TCpuidRegs operator()(std::uint32_t leaf) const;

    // Every leaf asked, in order; lets a test see what was (not) queried.
    std::vector<std::uint32_t> Asked() const;

    // The sub-leaf 0 lines of the output of `cpuid -r -1`; a line that does
    // not parse is an error, so a damaged recording cannot pass unnoticed.
    static TCpuidTable FromCpuidToolOutput(const std::string& path);

private:
    struct TLog {
        std::mutex Lock;
        std::vector<std::uint32_t> Leaves;
    };
    std::map<std::uint32_t, TCpuidRegs> leaves_;
    // Shared, because the probe installed is a copy of the table.
    std::shared_ptr<TLog> asked_ = std::make_shared<TLog>();
};

// A register with the given bits set.
std::uint32_t Bits(std::initializer_list<unsigned> bits);

// Leaf 0 (or 0x80000000 for the extended maximum) with its maximum and the
// 12-character vendor text in EBX, EDX, ECX.
TCpuidRecord VendorLeaf(std::uint32_t maxLeaf, std::string_view vendor);
// Leaves 0x80000002 to 0x80000004 holding brand, zero-padded to 48 bytes.
std::vector<TCpuidRecord> BrandLeaves(std::string_view brand);

// The processors of the examples and edge cases.
TCpuidTable PentiumIIIKatmai();
TCpuidTable Pentium4Northwood();
TCpuidTable Athlon64X2();
TCpuidTable CentaurC3();
TCpuidTable IntelMaxLeafZero();
TCpuidTable PentiumProWithSepQuirk();
TCpuidTable ThisMachine();  // the recording beside this file

// Installs table as the processor for its lifetime: CPUID is present and
// answers from the table, the SSE instruction runs unless told otherwise.
// Every probe goes back to the hardware at the end.
class TRecordedCpu {
public:
    explicit TRecordedCpu(TCpuidTable table, bool xmmRuns = true);
    ~TRecordedCpu();
    TRecordedCpu(const TRecordedCpu&) = delete;
    TRecordedCpu& operator=(const TRecordedCpu&) = delete;

    const TCpuidTable& Table() const { return table_; }

private:
    TCpuidTable table_;
};

}  // namespace cputables

// Readable failure messages for the records.
void PrintTo(const TCpuInfo& info, std::ostream* os);
void PrintTo(const TCpuidRegs& regs, std::ostream* os);
