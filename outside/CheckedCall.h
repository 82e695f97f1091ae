#pragma once
// One call of a routine from outside, watched: CheckedCall loads known
// values into the registers the routine must keep, and into those that pass
// arguments it does not take (the integer ones hold no address, so that a
// routine writing through one crashes instead of writing over the check's
// own data; the vector ones hold NaNs), calls it, and records
// what the routine left behind (the registers, rsp, the x87 control word,
// MXCSR, the x87 environment with its tag word, ST(0) and xmm0). Then it
// puts the caller's own registers, control word and MXCSR back and empties
// the x87 stack, so whatever the routine did, the caller can go on and
// report it. Only the check's child process calls it; it keeps the record's
// address in static storage, so one thread at a time.
#include <cstddef>
#include <cstdint>

namespace outside {

struct TCheckedCall {
    // Given by the caller.
    const void* Routine = nullptr;
    std::uint64_t Unused = 0;
    // The argument's bytes from the lowest: loaded into xmm0 for a float or
    // double, and placed in the stack slot above the return address where a
    // long double argument is passed. Both, always: the routine reads the
    // one its type uses.
    alignas(16) unsigned char Argument[16] = {};
    // rbx, rbp, r12, r13, r14, r15 as the routine receives them.
    std::uint64_t Canaries[6] = {};

    // Recorded around the call.
    std::uint64_t RegistersAfter[6] = {};
    std::uint64_t RspBefore = 0;
    std::uint64_t RspAfter = 0;
    std::uint32_t MxcsrBefore = 0;
    std::uint32_t MxcsrAfter = 0;
    std::uint16_t ControlWordBefore = 0;
    std::uint16_t ControlWordAfter = 0;
    std::uint32_t Padding1 = 0;
    // The fnstenv image (the 28-byte protected-mode layout): control word at
    // 0, status word at 4, tag word at 8.
    unsigned char Environment[28] = {};
    std::uint32_t Padding2 = 0;
    // ST(0) stored as a tbyte; the x87 indefinite NaN when the stack was empty.
    alignas(16) unsigned char St0[16] = {};
    alignas(16) unsigned char Xmm0[16] = {};

    // Given by the caller: rdi, rsi, rdx, rcx, r8, r9, r10, r11 and rax as
    // the routine receives them, and xmm1 to xmm15.
    std::uint64_t ArgumentCanaries[9] = {};
    alignas(16) unsigned char VectorCanaries[15][16] = {};
};

// The offsets CheckedCall.S is written against.
static_assert(offsetof(TCheckedCall, Routine) == 0);
static_assert(offsetof(TCheckedCall, Argument) == 16);
static_assert(offsetof(TCheckedCall, Canaries) == 32);
static_assert(offsetof(TCheckedCall, RegistersAfter) == 80);
static_assert(offsetof(TCheckedCall, RspBefore) == 128);
static_assert(offsetof(TCheckedCall, RspAfter) == 136);
static_assert(offsetof(TCheckedCall, MxcsrBefore) == 144);
static_assert(offsetof(TCheckedCall, MxcsrAfter) == 148);
static_assert(offsetof(TCheckedCall, ControlWordBefore) == 152);
static_assert(offsetof(TCheckedCall, ControlWordAfter) == 154);
static_assert(offsetof(TCheckedCall, Environment) == 160);
static_assert(offsetof(TCheckedCall, St0) == 192);
static_assert(offsetof(TCheckedCall, Xmm0) == 208);
static_assert(offsetof(TCheckedCall, ArgumentCanaries) == 224);
static_assert(offsetof(TCheckedCall, VectorCanaries) == 304);

// The registers in the order of Canaries and RegistersAfter.
constexpr const char* KeptRegisterNames[6] = {"rbx", "rbp", "r12", "r13", "r14", "r15"};
// The registers in the order of ArgumentCanaries.
constexpr const char* ArgumentRegisterNames[9] = {"rdi", "rsi", "rdx", "rcx", "r8", "r9", "r10", "r11", "rax"};

// The x87 registers in use after the call: those whose tag is not empty,
// whether or not the stack's top reaches them.
inline int X87RegistersInUse(const TCheckedCall& call)
{
    const unsigned tags = call.Environment[8] | (call.Environment[9] << 8);
    int inUse = 0;
    for (int i = 0; i < 8; ++i)
        if (((tags >> (2 * i)) & 3) != 3)
            ++inUse;
    return inUse;
}

}  // namespace outside

extern "C" void ArcCosCheckedCall(outside::TCheckedCall* call);
