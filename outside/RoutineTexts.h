#pragma once
// What the check before loading and the workers that measure a routine
// from outside both say and both need: the argument as its shortest
// decimal, a time limit in seconds, a change of the floating-point
// environment, and the random token of a run.
#include "variants/Precision.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <string>

namespace outside {

// The shortest decimal that reads back as x at its precision.
template <class T>
std::string ShortestText(T x)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, x);
    return std::string(text, result.ptr);
}

// "5 s", "0.7 s".
std::string SecondsText(std::chrono::milliseconds limit);

// "it changed the x87 control word from 0x1332 to 0x1F72" or "it changed
// MXCSR from 0x1F80 to 0x7FA0" (their control bits alone count), "" when
// neither changed. The control word's reserved bit 6 reads back as 1 on
// many processors whatever was written: the program's own word is shown as
// the program sets it, the routine's as it reads back, which for the word
// most routines load (0x037F, 0x137F) is what they wrote.
std::string EnvironmentChange(std::uint16_t controlWordBefore, std::uint16_t controlWordAfter,
                              std::uint32_t mxcsrBefore, std::uint32_t mxcsrAfter);

// 128 bits from the kernel's random source; throws std::runtime_error when
// it has none.
using TRunToken = std::array<unsigned char, 16>;
TRunToken NewRunToken();
// Its 32 lower-case hex digits.
std::string TokenText(const TRunToken& token);

}  // namespace outside
