#pragma once
// A vector function called under the vector function ABI (VectorCall.S),
// as the check's child and the workers call it: its lanes in one vector
// register, the stack 64-byte aligned, the upper halves of the vector
// registers clean on entry.
#include "outside/VectorNames.h"

#include <cstdint>

extern "C" std::uint32_t ArcCosVectorCall(const void* function, const void* lanes, void* results, std::uint32_t mode);

// x in every lane, lane 0 of the result back (VectorCall.S); mode as
// VectorCallMode gives it, with VectorDoubleMode for a double's.
extern "C" float ArcCosVectorBroadcastF(float x, const void* function,
                                        std::uint32_t mode) __asm__("ArcCosVectorBroadcast");
extern "C" double ArcCosVectorBroadcastD(double x, const void* function,
                                         std::uint32_t mode) __asm__("ArcCosVectorBroadcast");

namespace outside {

constexpr std::uint32_t VectorDoubleMode = 8;

// The state bits of XGETBV (ECX = 1) that are the upper halves of the
// vector registers the SSE code shares: YMM0-15's upper 128 bits and
// ZMM0-15's upper 256. ZMM16-31 (bit 7), which SSE code never touches and
// vzeroupper does not clear, are the C library's own string functions' as
// often as not.
constexpr std::uint32_t DirtyUpperState = (1u << 2) | (1u << 6);

// How ArcCosVectorCall calls a function of `bits` width on this processor.
inline std::uint32_t VectorCallMode(int bits, const TProcessorFeatures& features = ThisProcessor())
{
    const bool avx = !MissingSet(SetBit(TInstructionSet::AVX), features).has_value();
    std::uint32_t mode = bits == 512 ? 0x200 : bits == 256 ? 0x100 : 0;
    if (avx)
        mode |= 1;
    // A wider function's result is itself in the upper halves; only a
    // 128-bit function has no business leaving them dirty.
    if (avx && bits == 128 && HasStateInUse(features))
        mode |= 2;
    return mode;
}

// A vector of up to 16 floats or 8 doubles, aligned for any of the widths.
struct alignas(64) TLanes {
    unsigned char Bytes[64] = {};
};

}  // namespace outside
