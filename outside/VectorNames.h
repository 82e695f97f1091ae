#pragma once
// What a library function's symbol says of it: whether it is an arccos at
// all, of which precision, and for a vector function its lane count and the
// instruction set it needs. Two namings are read: the x86-64 vector
// function ABI's, which glibc's libmvec follows,
//     _ZGV<isa>N<lanes>v_<name>      isa b SSE, c AVX, d AVX2, e AVX-512
// and SLEEF's,
//     Sleef_[cinz_|finz_]<name><f|d><lanes>_<u10|u35><isa>
// with the isa left out for the library's own dispatcher. Whether this
// processor runs such a set is asked of CPUID and of the state the
// operating system saves (XGETBV), through a record a test can fake.
#include "variants/Precision.h"

#include <cstdint>
#include <optional>
#include <string>

namespace outside {

// The instruction sets a vector function's name can ask for, each with what
// it needs beyond the sets before it in its line (AVX2 needs AVX, AVX-512F
// needs AVX).
enum class TInstructionSet { SSE2, SSE41, AVX, AVX2, FMA, FMA4, AVX512F };

// "SSE2", "SSE4.1", "AVX", "AVX2", "FMA", "FMA4", "AVX-512F".
const char* InstructionSetName(TInstructionSet set);

// The sets a function needs, as bits of 1 << TInstructionSet.
using TInstructionSets = std::uint32_t;
constexpr TInstructionSets SetBit(TInstructionSet set) { return TInstructionSets(1) << static_cast<int>(set); }

// What a symbol's name tells of an arccos function.
struct TArcCosName {
    TPrecision Precision = TPrecision::Single;
    // 1 for a scalar function.
    int Lanes = 1;
    // The width of the vector register its argument and result travel in,
    // in bits: 128, 256 or 512; 0 for a scalar function.
    int VectorBits = 0;
    TInstructionSets Needs = 0;
    // "AVX2", "SSE4.1", "AVX-512F": what the tables show beside the lanes;
    // empty for a scalar function.
    std::string IsaText;
};

// The symbol as an arccos function, or nothing when it is none: acosh,
// cacos, a masked vector variant, a precision without a routine type here
// (acosf128) and every other name. Scalar names are acos, acosf, acosl and
// their _FloatN aliases (acosf32, acosf64, acosf32x, acosf64x), with any
// prefix ending in '_' (planted_acosf); glibc's __acos_finite and the like
// are left out, since only programs linked long ago can reach them.
std::optional<TArcCosName> ArcCosName(const std::string& symbol);

// The vector function a symbol names by either naming, or nothing for a
// name that follows neither; its base name need not be arccos. Throws
// EUsageError for a name that follows one but that this program cannot
// call: a masked variant, a parameter other than one vector, lanes that do
// not fill the register its set has.
std::optional<TArcCosName> VectorName(const std::string& symbol);

// A function of `lanes` lanes given by :LANES for a symbol neither naming
// describes: the register follows from lanes and the precision. Throws
// EUsageError for lanes that fill no register (128, 256 or 512 bits).
TArcCosName GivenLanes(TPrecision precision, int lanes);

// What the instruction sets depend on: CPUID's answers and XCR0, the state
// the operating system saves on a task switch (0 when OSXSAVE is off).
struct TProcessorFeatures {
    std::uint32_t Leaf1Ecx = 0;
    std::uint32_t Leaf1Edx = 0;
    std::uint32_t Leaf7Ebx = 0;
    std::uint32_t Extended1Ecx = 0;
    // Leaf 0Dh, subleaf 1: bit 2 says XGETBV with ECX = 1 works.
    std::uint32_t Leaf13Sub1Eax = 0;
    std::uint64_t Xcr0 = 0;
};

// This processor's, read once, or the ones a test put in their place.
const TProcessorFeatures& ThisProcessor();
// The features ThisProcessor gives until called again with null.
void FakeProcessor(const TProcessorFeatures* features);

// The first set of `needs` that the features do not give, or nothing when
// all run: "AVX-512F" lacking either in CPUID or in the saved state.
std::optional<TInstructionSet> MissingSet(TInstructionSets needs, const TProcessorFeatures& features);

// Why a function needing `needs` cannot run here, for a refusal: "it needs
// AVX-512F, which this processor does not have", or "..., whose registers
// the operating system does not save (XCR0 0x7)"; empty when it can.
std::string MissingSetText(TInstructionSets needs, const TProcessorFeatures& features);

// Whether XGETBV with ECX = 1 tells which state is in use (the upper halves
// of the AVX registers dirty or clean).
bool HasStateInUse(const TProcessorFeatures& features);

}  // namespace outside
