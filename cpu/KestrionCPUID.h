#pragma once
// Identifies the processor once, at start-up, into the one record CpuInfo
// and sorts it into a target class. Everything after start-up only reads
// what is here.
#include "cpu/CpuidRegs.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// The row index into VendorSignatures and VendorNames.
enum TCpuVendor : std::uint8_t {
    cvUnknown,
    cvAMD,
    cvCentaur,
    cvCyrix,
    cvIntel,
    cvTransmeta,
    cvNexGen,
    cvRise,
    cvUMC,
    cvNSC,
    cvSiS,
};

constexpr std::size_t CpuVendorCount = 11;

// The 12-character identification of CPUID leaf 0; row 0 is empty and so
// never matches.
extern const std::array<std::string_view, CpuVendorCount> VendorSignatures;
extern const std::array<std::string_view, CpuVendorCount> VendorNames;

enum TCpuFeature : std::uint8_t {
    cfFPU,
    cfTSC,
    cfCX8,
    cfSEP,
    cfCMOV,
    cfMMX,
    cfFXSR,
    cfSSE,
    cfSSE2,
    cfSSE3,
    cfMONITOR,
    cfCMPXCHG16B,
    cfLM,
    cfMmxExt,
    cf3DNowExt,
    cf3DNow,
};

// A set of TCpuFeature in 16 bits, member n in bit n.
struct TCpuFeatureSet {
    std::uint16_t Bits = 0;

    constexpr TCpuFeatureSet() = default;
    constexpr TCpuFeatureSet(std::initializer_list<TCpuFeature> members)
    {
        for (TCpuFeature f : members)
            Include(f);
    }

    constexpr bool Contains(TCpuFeature f) const { return (Bits >> f) & 1u; }
    constexpr void Include(TCpuFeature f) { Bits = static_cast<std::uint16_t>(Bits | (1u << f)); }
    constexpr void Exclude(TCpuFeature f) { Bits = static_cast<std::uint16_t>(Bits & ~(1u << f)); }

    friend constexpr bool operator==(TCpuFeatureSet, TCpuFeatureSet) = default;
};
static_assert(sizeof(TCpuFeatureSet) == 2);

// Zero in a field means not found or not present.
struct TCpuInfo {
    TCpuVendor VendorIndex = cvUnknown;
    std::uint32_t ProcessorSignature = 0;  // EAX of leaf 1 as returned
    std::uint8_t EffectiveFamily = 0;
    std::uint8_t EffectiveModel = 0;
    std::uint8_t BaseModel = 0;       // the 4-bit model field alone
    std::uint16_t L1CodeCacheKB = 0;  // trace cache: thousands of micro-ops
    std::uint16_t L1DataCacheKB = 0;
    std::uint16_t L2CacheKB = 0;
    std::uint16_t L3CacheKB = 0;
    TCpuFeatureSet Features;

    friend constexpr bool operator==(const TCpuInfo&, const TCpuInfo&) = default;
};

extern TCpuInfo CpuInfo;

// The target classes, by their row in TargetNames: five generic levels of
// the instruction set, then six specific processor cores.
enum TTargetClass : std::uint8_t {
    tcRTLReplacement,
    tcBlendedIA32,
    tcBlendedMMX,
    tcBlendedSSE,
    tcBlendedSSE2,
    tcDothan,
    tcYonah,
    tcNorthwood,
    tcPresler,
    tcAMD64,
    tcAMD64X2,
};

constexpr std::size_t TargetCount = tcAMD64X2 + 1;
// The first of the specific cores; the file names spell out vendor, family
// and model only for the generic levels below it.
constexpr TTargetClass FirstSpecificTarget = tcDothan;

extern const std::array<std::string_view, TargetCount> TargetNames;
// A TTargetClass, held as the byte the rest of the program reads.
extern std::uint8_t TargetIndex;

// The instructions. ExecuteCpuid always asks for sub-leaf 0.
bool HasCpuidInstruction();
bool HasX87Unit();
TCpuidRegs ExecuteCpuid(std::uint32_t leaf);

// The probing steps; they update CpuInfo and are called by FillCpuInfo in
// this order.
void DetectVendor();
void ReadStandardFeatures();
void ReadCacheDescriptors();
void ReadExtendedFeatures();
void CheckOsXmmSupport();
void ReadExtendedCacheInfo();

// Zeroes CpuInfo and probes; never lets an exception out. A fault part-way
// leaves what was found so far.
void FillCpuInfo();

// The class of a record, and ClassifyTarget storing that of CpuInfo in
// TargetIndex.
TTargetClass TargetIndexFor(const TCpuInfo& info);
void ClassifyTarget();

// FillCpuInfo, then ClassifyTarget, the first time it is called; later
// calls do nothing. main() calls it before anything else.
void InitializeKestrionCPUID();
