#pragma once
// The watched call of a routine from outside in a worker process
// (GuardedCall.S), and the slot each calling thread publishes it in. The
// slots live in the page the supervising process maps too (WorkerPage.h):
// what a thread was calling when the worker died or stopped moving is read
// there, after the fact, by the process that survived.
#include <cstddef>
#include <cstdint>

namespace worker {

// What a breach found after a call (TGuardSlot::Fault).
enum class TGuardBreach : std::uint32_t {
    None = 0,
    MovedRsp = 1,
    ControlWord = 2,
    Mxcsr = 3,
    WroteAboveRsp = 4,
};

struct alignas(64) TGuardSlot {
    const void* Routine = nullptr;
    // 1 from just before the call until the checks after it passed.
    std::uint64_t InCall = 0;
    // Calls that returned and passed the checks.
    std::uint64_t Calls = 0;
    // What the control word and MXCSR's control bits must be after a call.
    std::uint16_t ControlWord = 0;
    // Nonzero: the routine takes no stack argument, and the slot where one
    // would be holds guard words too.
    std::uint16_t CheckArgumentSlot = 0;
    std::uint32_t Mxcsr = 0;
    // The argument as passed: xmm0's bytes (a float or a double) and the
    // stack slot's (a long double); the reader knows which it is.
    unsigned char XmmArgument[16] = {};
    unsigned char StackArgument[16] = {};
    // As the last call left them.
    std::uint16_t ControlWordAfter = 0;
    std::uint16_t Padding1 = 0;
    std::uint32_t MxcsrAfter = 0;
    TGuardBreach Fault = TGuardBreach::None;
    std::uint32_t Padding2 = 0;
    std::uint64_t SavedRsp = 0;
    std::uint64_t Padding3[5] = {};
};

static_assert(sizeof(TGuardSlot) == 128);
static_assert(offsetof(TGuardSlot, InCall) == 8);
static_assert(offsetof(TGuardSlot, Calls) == 16);
static_assert(offsetof(TGuardSlot, ControlWord) == 24);
static_assert(offsetof(TGuardSlot, CheckArgumentSlot) == 26);
static_assert(offsetof(TGuardSlot, Mxcsr) == 28);
static_assert(offsetof(TGuardSlot, XmmArgument) == 32);
static_assert(offsetof(TGuardSlot, StackArgument) == 48);
static_assert(offsetof(TGuardSlot, ControlWordAfter) == 64);
static_assert(offsetof(TGuardSlot, MxcsrAfter) == 68);
static_assert(offsetof(TGuardSlot, Fault) == 72);
static_assert(offsetof(TGuardSlot, SavedRsp) == 80);

}  // namespace worker

extern "C" {
// The calling thread's slot, taken at its first guarded call.
extern __thread worker::TGuardSlot* ArcCosThreadSlot __attribute__((tls_model("initial-exec")));

// Called by the stub, never by C++: the thread's slot, taken now.
worker::TGuardSlot* ArcCosClaimSlot();
// Called by the stub after a breach: records it and ends the worker.
[[noreturn]] void ArcCosGuardFault(worker::TGuardSlot* slot, std::uint32_t breach);

// One symbol under the types of the six callables; it passes the argument
// and the result through, so each declaration is as true as the other.
float ArcCosGuardedCallF(float) __asm__("ArcCosGuardedCall");
double ArcCosGuardedCallD(double) __asm__("ArcCosGuardedCall");
long double ArcCosGuardedCallE(long double) __asm__("ArcCosGuardedCall");
long double ArcCosGuardedCallX87F(float) __asm__("ArcCosGuardedCall");
long double ArcCosGuardedCallX87D(double) __asm__("ArcCosGuardedCall");
}
