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

// The calls between two checks of the control word and MXCSR: reading
// MXCSR costs more than many a routine's whole call. A change is found
// again, at its first argument, by calling the block's arguments anew one
// at a time (WorkerChild.cpp).
constexpr std::uint32_t GuardBlock = 64;
constexpr std::uint64_t NotLocated = ~0ull;

struct alignas(64) TGuardSlot {
    const void* Routine = nullptr;
    // 1 from just before the call until the checks after it passed.
    std::uint64_t InCall = 0;
    // Calls that returned and passed the checks; the call in progress is
    // number Calls, its argument in Arguments[Calls % GuardBlock].
    std::uint64_t Calls = 0;
    // What the control word and MXCSR's control bits must be after a call.
    std::uint16_t ControlWord = 0;
    // Nonzero: the routine takes no stack argument, its argument is xmm0's
    // bytes, and the slot where a stack argument would be holds guard words.
    std::uint16_t CheckArgumentSlot = 0;
    std::uint32_t Mxcsr = 0;
    // A guarded block's state (ArcCosGuardedBlockX87): its next argument,
    // its next result, its caller's count of calls done, and the value of
    // Calls at its end.
    const float* BlockNext = nullptr;
    long double* BlockResult = nullptr;
    std::size_t* BlockDone = nullptr;
    std::uint64_t BlockEnd = 0;
    // As the last check read them.
    std::uint16_t ControlWordAfter = 0;
    std::uint16_t Padding1 = 0;
    std::uint32_t MxcsrAfter = 0;
    TGuardBreach Fault = TGuardBreach::None;
    // Calls left before the next check of the control word and MXCSR.
    std::uint32_t Countdown = GuardBlock;
    std::uint64_t SavedRsp = 0;
    // The index in Arguments of the call a breach was found at, or NotLocated.
    std::uint64_t Located = NotLocated;
    std::uint64_t Padding2[4] = {};
    // The arguments of the last GuardBlock calls as passed: a float's or a
    // double's xmm0 bytes, a long double's stack slot.
    unsigned char Arguments[GuardBlock][16] = {};
};

static_assert(sizeof(TGuardSlot) == 128 + 16 * GuardBlock);
static_assert(offsetof(TGuardSlot, InCall) == 8);
static_assert(offsetof(TGuardSlot, Calls) == 16);
static_assert(offsetof(TGuardSlot, ControlWord) == 24);
static_assert(offsetof(TGuardSlot, CheckArgumentSlot) == 26);
static_assert(offsetof(TGuardSlot, Mxcsr) == 28);
static_assert(offsetof(TGuardSlot, BlockNext) == 32);
static_assert(offsetof(TGuardSlot, BlockResult) == 40);
static_assert(offsetof(TGuardSlot, BlockDone) == 48);
static_assert(offsetof(TGuardSlot, BlockEnd) == 56);
static_assert(offsetof(TGuardSlot, ControlWordAfter) == 64);
static_assert(offsetof(TGuardSlot, MxcsrAfter) == 68);
static_assert(offsetof(TGuardSlot, Fault) == 72);
static_assert(offsetof(TGuardSlot, Countdown) == 76);
static_assert(offsetof(TGuardSlot, SavedRsp) == 80);
static_assert(offsetof(TGuardSlot, Arguments) == 128);

}  // namespace worker

extern "C" {
// The calling thread's slot, taken at its first guarded call.
extern __thread worker::TGuardSlot* ArcCosThreadSlot __attribute__((tls_model("initial-exec")));

// Called by the stub, never by C++: the thread's slot, taken now.
worker::TGuardSlot* ArcCosClaimSlot();
// Called by the stub after a breach: records it and ends the worker.
[[noreturn]] void ArcCosGuardFault(worker::TGuardSlot* slot, std::uint32_t breach);
// The same for a vector function's call, which is checked after each call
// rather than each block (VectorCallables.cpp).
[[noreturn]] void ArcCosVectorGuardFault(worker::TGuardSlot* slot, std::uint32_t breach);

// One symbol under the types of the six callables; it passes the argument
// and the result through, so each declaration is as true as the other.
float ArcCosGuardedCallF(float) __asm__("ArcCosGuardedCall");
double ArcCosGuardedCallD(double) __asm__("ArcCosGuardedCall");
long double ArcCosGuardedCallE(long double) __asm__("ArcCosGuardedCall");
long double ArcCosGuardedCallX87F(float) __asm__("ArcCosGuardedCall");
long double ArcCosGuardedCallX87D(double) __asm__("ArcCosGuardedCall");

// The guarded calls of a block of Single arguments, of the x87 form and of
// the C form: results[i] as TRoutineCall<float> would return it; *done is
// raised by one as each call has passed its checks.
void ArcCosGuardedBlockX87(const float* x, long double* results, std::size_t count, std::size_t* done);
void ArcCosGuardedBlockC(const float* x, long double* results, std::size_t count, std::size_t* done);
}
