// The real instructions behind the probes, on the processor running the
// tests, and the replacement mechanism itself.
#include "cpu/CpuProbes.h"
#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

namespace {

// Leaf 0 spreads the twelve characters over EBX, EDX and ECX, in that order and not in the order
// of the registers' names. Within a register the lowest byte comes first, so the shifts are 0, 8,
// 16 and 24.
std::string VendorText(const TCpuidRegs& r)
{
    std::string text;
    for (std::uint32_t reg : {r.EBX, r.EDX, r.ECX})
        for (int n = 0; n < 4; ++n)
            text += static_cast<char>(reg >> (8 * n));
    return text;
}

// Takes the first matching line and skips the colon and the blank after it. The result is empty
// when the file cannot be opened or has no such line, and the caller then skips its test.
std::string ProcCpuinfoVendor()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("vendor_id", 0) == 0)
            return line.substr(line.find(':') + 2);
    return {};
}

void Nothing() { asm volatile("nop"); }
void IllegalInstruction() { asm volatile("ud2"); }

// Replaced probes act on the whole program, so they are undone after each test, including one that
// an ASSERT ended early.
class CpuProbes : public testing::Test {
protected:
    void TearDown() override { cpuprobes::RestoreHardwareProbes(); }
};

}  // namespace

TEST_F(CpuProbes, TheProcessorHasCpuidAndAnX87Unit)
{
    // Every x86-64 processor has both; a wrong EFLAGS or status-word test
    // would deny them.
    EXPECT_TRUE(HasCpuidInstruction());
    EXPECT_TRUE(HasX87Unit());
}

TEST_F(CpuProbes, TheX87ProbeLeavesTheProgramsControlWord)
{
    // The check after the probe proves something only if the default word was in force before it.
    ASSERT_TRUE(platform::DefaultControlWordInForce());
    cpuprobes::HardwareHasX87();
    EXPECT_TRUE(platform::DefaultControlWordInForce()) << std::hex << platform::Get8087CW();
}

TEST_F(CpuProbes, CpuidLeafZeroNamesTheVendorTheKernelSees)
{
    const std::string kernelVendor = ProcCpuinfoVendor();
    if (kernelVendor.empty())
        GTEST_SKIP() << "no vendor_id in /proc/cpuinfo";
    const TCpuidRegs r = ExecuteCpuid(0);
    EXPECT_EQ(VendorText(r), kernelVendor);
    EXPECT_GE(r.EAX, 1u);
}

TEST_F(CpuProbes, FaultGuardTurnsAFaultIntoFalseAndRestoresTheHandlers)
{
    struct sigaction before;
    sigaction(SIGILL, nullptr, &before);

    EXPECT_TRUE(cpuprobes::RunsWithoutFault(Nothing));
    EXPECT_FALSE(cpuprobes::RunsWithoutFault(IllegalInstruction));
    // A second fault is caught as well: the first jump did not leave SIGILL
    // blocked.
    EXPECT_FALSE(cpuprobes::RunsWithoutFault(IllegalInstruction));
    EXPECT_TRUE(cpuprobes::RunsWithoutFault(Nothing));

    struct sigaction after;
    sigaction(SIGILL, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(CpuProbes, TheSseInstructionRunsOnThisSystem)
{
    EXPECT_TRUE(cpuprobes::HardwareXmmInstructionRuns());
    EXPECT_TRUE(cpuprobes::XmmInstructionRuns());
}

// The leaf 7 answer is captured by reference, so recorded has to outlive the replacement; the
// restore further down ends its use in time. Leaf 0 then answers all zeros, which the real
// processor does not, so the replacement is seen to be the one answering.
TEST_F(CpuProbes, ReplacementsAnswerUntilRestored)
{
    const TCpuidRegs recorded{0x12345678, 1, 2, 3};
    cpuprobes::SetCpuid([&](std::uint32_t leaf) { return leaf == 7 ? recorded : TCpuidRegs{}; });
    cpuprobes::SetCpuidPresence([] { return false; });
    cpuprobes::SetX87Presence([] { return false; });
    cpuprobes::SetXmmInstructionRuns([] { return false; });
    EXPECT_EQ(ExecuteCpuid(7), recorded);
    EXPECT_EQ(ExecuteCpuid(0), TCpuidRegs{});
    EXPECT_FALSE(HasCpuidInstruction());
    EXPECT_FALSE(HasX87Unit());
    EXPECT_FALSE(cpuprobes::XmmInstructionRuns());

    cpuprobes::RestoreHardwareProbes();
    EXPECT_EQ(ExecuteCpuid(0), cpuprobes::HardwareCpuid(0));
    EXPECT_TRUE(HasCpuidInstruction());
    EXPECT_TRUE(HasX87Unit());
    EXPECT_TRUE(cpuprobes::XmmInstructionRuns());
}
