#include "cpu/CpuProbes.h"

#include <cpuid.h>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <utility>
#include <x86intrin.h>

namespace cpuprobes {

namespace {

struct TProbes {
    TCpuidFunction Cpuid;
    TBooleanProbe CpuidPresent;
    TBooleanProbe X87Present;
    TBooleanProbe XmmRuns;
};

TProbes& Probes()
{
    static TProbes probes;
    return probes;
}

constexpr std::uint64_t IdFlag = 0x200000;

sigjmp_buf faultJump;

void OnFault(int) { siglongjmp(faultJump, 1); }

// The one SSE instruction of the check: it touches the XMM state and
// nothing else, so it faults exactly when the system has not enabled it.
void AndXmm0WithItself() { asm volatile("andps %%xmm0, %%xmm0" : : : "xmm0"); }

}  // namespace

void SetCpuid(TCpuidFunction cpuid) { Probes().Cpuid = std::move(cpuid); }
void SetCpuidPresence(TBooleanProbe present) { Probes().CpuidPresent = std::move(present); }
void SetX87Presence(TBooleanProbe present) { Probes().X87Present = std::move(present); }
void SetXmmInstructionRuns(TBooleanProbe runs) { Probes().XmmRuns = std::move(runs); }

void RestoreHardwareProbes() { Probes() = TProbes{}; }

TCpuidRegs HardwareCpuid(std::uint32_t leaf)
{
    TCpuidRegs r;
    __cpuid_count(leaf, 0, r.EAX, r.EBX, r.ECX, r.EDX);
    return r;
}

bool HardwareHasCpuid()
{
    // The intrinsics, not a pushf in inline assembly: the compiler knows
    // they move the stack pointer and keeps its red zone out of the way.
    const std::uint64_t original = __readeflags();
    __writeeflags(original ^ IdFlag);
    const std::uint64_t readBack = __readeflags();
    __writeeflags(original);
    return readBack != original;
}

bool HardwareHasX87()
{
    // FNINIT replaces the program's control word; it is put back before
    // returning so that probing never changes the arithmetic of a command.
    std::uint16_t saved;
    asm volatile("fnstcw %0" : "=m"(saved));
    std::uint16_t status = 0x5A5A;
    asm volatile("fninit\n\tfnstsw %0" : "+m"(status));
    bool present = false;
    if (status == 0) {
        std::uint16_t control = 0;
        asm volatile("fnstcw %0" : "=m"(control));
        present = (control & 0x103F) == 0x003F;
    }
    asm volatile("fldcw %0" : : "m"(saved));
    return present;
}

bool RunsWithoutFault(void (*instruction)())
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnFault;
    sigemptyset(&action.sa_mask);

    struct sigaction oldIll, oldSegv, oldBus;
    sigaction(SIGILL, &action, &oldIll);
    sigaction(SIGSEGV, &action, &oldSegv);
    sigaction(SIGBUS, &action, &oldBus);

    volatile bool ran = false;
    // The saved signal mask comes back with the jump, so the handler's
    // signal is not left blocked.
    if (sigsetjmp(faultJump, 1) == 0) {
        instruction();
        ran = true;
    }

    sigaction(SIGBUS, &oldBus, nullptr);
    sigaction(SIGSEGV, &oldSegv, nullptr);
    sigaction(SIGILL, &oldIll, nullptr);
    return ran;
}

bool HardwareXmmInstructionRuns() { return RunsWithoutFault(AndXmm0WithItself); }

}  // namespace cpuprobes

// The entry points of KestrionCPUID that reach the processor go through the
// probes above.

bool HasCpuidInstruction()
{
    const auto& probe = cpuprobes::Probes().CpuidPresent;
    return probe ? probe() : cpuprobes::HardwareHasCpuid();
}

bool HasX87Unit()
{
    const auto& probe = cpuprobes::Probes().X87Present;
    return probe ? probe() : cpuprobes::HardwareHasX87();
}

TCpuidRegs ExecuteCpuid(std::uint32_t leaf)
{
    const auto& cpuid = cpuprobes::Probes().Cpuid;
    return cpuid ? cpuid(leaf) : cpuprobes::HardwareCpuid(leaf);
}

namespace cpuprobes {
bool XmmInstructionRuns()
{
    const auto& probe = Probes().XmmRuns;
    return probe ? probe() : HardwareXmmInstructionRuns();
}
}  // namespace cpuprobes
