#pragma once
// The x87 environment every command runs in: 64-bit significand, round to
// nearest, invalid operation, zero divide and overflow unmasked. An unmasked
// exception arrives as SIGFPE, which the installed handler turns into an
// EMathError thrown from the faulting instruction; the command's guard
// catches it and calls ResetFloatingPoint. A SIGFPE that no instruction
// raised (kill -FPE) ends the program as it would end one without a handler.
#include <cstdint>

namespace platform {

constexpr std::uint16_t DefaultFpuControlWord = 0x1332;

// The bits of the control word that mean something; bit 6 is reserved and
// reads back as 1 on many processors.
constexpr std::uint16_t FpuControlWordMask = 0x1F3F;
// MXCSR's control bits (DAZ, the masks, rounding, FZ); the flags below them
// record what happened and any arithmetic may set them.
constexpr std::uint32_t MxcsrControlMask = 0xFFC0;

void Set8087CW(std::uint16_t controlWord);
std::uint16_t Get8087CW();

// Whether the program's control word is the one in force.
bool DefaultControlWordInForce();

// Sets the control word and installs the SIGFPE handler; called first in main.
void InitFloatingPoint();

// After an EMathError: the handler left the x87 unit in the kernel's default
// state (all exceptions masked), so empty the register stack and put the
// program's control word back.
void ResetFloatingPoint();

}  // namespace platform
