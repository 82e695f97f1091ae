#include "cpu/KestrionCPUID.h"

#include "cpu/CpuProbes.h"

#include <mutex>

const std::array<std::string_view, CpuVendorCount> VendorSignatures = {
    "",
    "AuthenticAMD",
    "CentaurHauls",
    "CyrixInstead",
    "GenuineIntel",
    "GenuineTMx86",
    "NexGenDriven",
    "RiseRiseRise",
    "UMC UMC UMC ",
    "Geode by NSC",
    "SiS SiS SiS ",
};

const std::array<std::string_view, CpuVendorCount> VendorNames = {
    "Unknown", "AMD", "Centaur (VIA)",          "Cyrix", "Intel", "Transmeta", "NexGen",
    "Rise",    "UMC", "National Semiconductor", "SiS",
};

// In the order of TTargetClass, which indexes it.
const std::array<std::string_view, TargetCount> TargetNames = {
    "RTLReplacement",  // tcRTLReplacement
    "Blended_IA32",    // tcBlendedIA32
    "Blended_MMX",     // tcBlendedMMX
    "Blended_SSE",     // tcBlendedSSE
    "Blended_SSE2",    // tcBlendedSSE2
    "Dothan",          // tcDothan
    "Yonah",           // tcYonah
    "Northwood",       // tcNorthwood
    "Presler",         // tcPresler
    "AMD_64",          // tcAMD64
    "AMD_64X2",        // tcAMD64X2
};

TCpuInfo CpuInfo;
std::uint8_t TargetIndex = 0;

namespace {

constexpr bool Bit(std::uint32_t value, unsigned n) { return (value >> n) & 1u; }

void AddIf(bool condition, TCpuFeature f)
{
    if (condition)
        CpuInfo.Features.Include(f);
}

// Cyrix and National Semiconductor reuse two Intel descriptor codes with
// meanings of their own.
bool IsCyrixOrNSC() { return CpuInfo.VendorIndex == cvCyrix || CpuInfo.VendorIndex == cvNSC; }

enum class TCacheField : std::uint8_t { L1Code, L1Data, L2, L3 };

struct TCacheDescriptor {
    std::uint8_t Code;
    TCacheField Field;
    std::uint16_t KB;
};

// The descriptors that simply set one size; 0x40, 0x70 and 0x80 depend on
// what came before or on the vendor and are handled where they are met.
constexpr TCacheDescriptor CacheDescriptors[] = {
    {0x06, TCacheField::L1Code, 8},  {0x08, TCacheField::L1Code, 16}, {0x0A, TCacheField::L1Data, 8},
    {0x0C, TCacheField::L1Data, 16}, {0x22, TCacheField::L3, 512},    {0x23, TCacheField::L3, 1024},
    {0x25, TCacheField::L3, 2048},   {0x29, TCacheField::L3, 4096},   {0x2C, TCacheField::L1Data, 32},
    {0x30, TCacheField::L1Code, 32}, {0x39, TCacheField::L2, 128},    {0x3B, TCacheField::L2, 128},
    {0x3C, TCacheField::L2, 256},    {0x41, TCacheField::L2, 128},    {0x42, TCacheField::L2, 256},
    {0x43, TCacheField::L2, 512},    {0x44, TCacheField::L2, 1024},   {0x45, TCacheField::L2, 2048},
    {0x60, TCacheField::L1Data, 16}, {0x66, TCacheField::L1Data, 8},  {0x67, TCacheField::L1Data, 16},
    {0x68, TCacheField::L1Data, 32}, {0x71, TCacheField::L1Code, 16}, {0x72, TCacheField::L1Code, 32},
    {0x78, TCacheField::L2, 1024},   {0x79, TCacheField::L2, 128},    {0x7A, TCacheField::L2, 256},
    {0x7B, TCacheField::L2, 512},    {0x7C, TCacheField::L2, 1024},   {0x7D, TCacheField::L2, 2048},
    {0x7F, TCacheField::L2, 512},    {0x82, TCacheField::L2, 256},    {0x83, TCacheField::L2, 512},
    {0x84, TCacheField::L2, 1024},   {0x85, TCacheField::L2, 2048},   {0x86, TCacheField::L2, 512},
    {0x87, TCacheField::L2, 1024},
};

std::uint16_t& CacheField(TCacheField field)
{
    switch (field) {
    case TCacheField::L1Code:
        return CpuInfo.L1CodeCacheKB;
    case TCacheField::L1Data:
        return CpuInfo.L1DataCacheKB;
    case TCacheField::L2:
        return CpuInfo.L2CacheKB;
    case TCacheField::L3:
        break;
    }
    return CpuInfo.L3CacheKB;
}

void ApplyCacheDescriptor(std::uint8_t code)
{
    switch (code) {
    case 0x40:
        // "No third-level cache" only means something once a second level
        // has been seen.
        if (CpuInfo.L2CacheKB != 0)
            CpuInfo.L3CacheKB = 0;
        return;
    case 0x70:
        // A 12K-uop trace cache on Intel, a TLB on Cyrix and NSC.
        if (!IsCyrixOrNSC())
            CpuInfo.L1CodeCacheKB = 12;
        return;
    case 0x80:
        // A unified 16 KB first level on Cyrix and NSC, a reserved code on
        // Intel.
        if (IsCyrixOrNSC()) {
            CpuInfo.L1CodeCacheKB = 8;
            CpuInfo.L1DataCacheKB = 8;
        }
        return;
    default:
        break;
    }
    for (const TCacheDescriptor& d : CacheDescriptors)
        if (d.Code == code) {
            CacheField(d.Field) = d.KB;
            return;
        }
}

std::uint8_t Byte(std::uint32_t value, unsigned n) { return static_cast<std::uint8_t>(value >> (8 * n)); }

void ScanCacheDescriptors(const TCpuidRegs& r)
{
    // EAX byte 0 is the pass count, never a descriptor.
    for (unsigned n = 1; n < 4; ++n)
        ApplyCacheDescriptor(Byte(r.EAX, n));
    for (std::uint32_t reg : {r.EBX, r.ECX, r.EDX})
        for (unsigned n = 0; n < 4; ++n)
            ApplyCacheDescriptor(Byte(reg, n));
}

}  // namespace

void DetectVendor()
{
    const TCpuidRegs r = ExecuteCpuid(0);
    char text[12];
    for (unsigned n = 0; n < 4; ++n) {
        text[n] = static_cast<char>(Byte(r.EBX, n));
        text[4 + n] = static_cast<char>(Byte(r.EDX, n));
        text[8 + n] = static_cast<char>(Byte(r.ECX, n));
    }
    const std::string_view vendor(text, sizeof text);
    CpuInfo.VendorIndex = cvUnknown;
    for (std::size_t row = CpuVendorCount - 1; row >= 1; --row)
        if (VendorSignatures[row] == vendor) {
            CpuInfo.VendorIndex = static_cast<TCpuVendor>(row);
            break;
        }
}

void ReadStandardFeatures()
{
    const TCpuidRegs r = ExecuteCpuid(1);
    CpuInfo.ProcessorSignature = r.EAX;

    const std::uint8_t baseFamily = (r.EAX >> 8) & 0xF;
    const std::uint8_t baseModel = (r.EAX >> 4) & 0xF;
    CpuInfo.EffectiveFamily = baseFamily;
    CpuInfo.EffectiveModel = baseModel;
    CpuInfo.BaseModel = baseModel;
    // The extension fields count only for family 15; other families keep
    // their 4-bit model whatever the extended model says.
    if (baseFamily == 15) {
        CpuInfo.EffectiveFamily = static_cast<std::uint8_t>(CpuInfo.EffectiveFamily + ((r.EAX >> 20) & 0xFF));
        CpuInfo.EffectiveModel = static_cast<std::uint8_t>(CpuInfo.EffectiveModel + 16 * ((r.EAX >> 16) & 0xF));
    }

    AddIf(Bit(r.EDX, 0), cfFPU);
    AddIf(Bit(r.EDX, 4), cfTSC);
    AddIf(Bit(r.EDX, 8), cfCX8);
    AddIf(Bit(r.EDX, 11), cfSEP);
    AddIf(Bit(r.EDX, 15), cfCMOV);
    AddIf(Bit(r.EDX, 23), cfMMX);
    AddIf(Bit(r.EDX, 24), cfFXSR);
    AddIf(Bit(r.EDX, 25), cfSSE);
    AddIf(Bit(r.EDX, 26), cfSSE2);
    AddIf(Bit(r.ECX, 0), cfSSE3);
    AddIf(Bit(r.ECX, 3) && CpuInfo.VendorIndex == cvIntel, cfMONITOR);
    AddIf(Bit(r.ECX, 13), cfCMPXCHG16B);

    // The Pentium Pro and the first Pentium II steppings set the SEP bit
    // without supporting SYSENTER. The mask is Intel's own test: it clears
    // the reserved bits 14-15 and 28-31 and keeps the processor type.
    if (CpuInfo.VendorIndex == cvIntel && (CpuInfo.ProcessorSignature & 0x0FFF3FFF) < 0x633)
        CpuInfo.Features.Exclude(cfSEP);
}

void ReadCacheDescriptors()
{
    TCpuidRegs r = ExecuteCpuid(2);
    const unsigned passes = r.EAX & 0xFF;
    for (unsigned pass = 0; pass < passes; ++pass) {
        if (pass > 0)
            r = ExecuteCpuid(2);
        ScanCacheDescriptors(r);
    }
}

void ReadExtendedFeatures()
{
    const TCpuidRegs r = ExecuteCpuid(0x80000001);
    AddIf(Bit(r.EDX, 29), cfLM);
    AddIf(Bit(r.EDX, 22), cfMmxExt);
    AddIf(Bit(r.EDX, 30), cf3DNowExt);
    AddIf(Bit(r.EDX, 31), cf3DNow);
}

void CheckOsXmmSupport()
{
    // A processor with SSE under a system that does not save the XMM state
    // faults on the first SSE instruction; such a processor is treated as
    // one without SSE.
    if (!cpuprobes::XmmInstructionRuns()) {
        CpuInfo.Features.Exclude(cfSSE);
        CpuInfo.Features.Exclude(cfSSE2);
        CpuInfo.Features.Exclude(cfSSE3);
    }
}

void ReadExtendedCacheInfo()
{
    const TCpuidRegs l1 = ExecuteCpuid(0x80000005);
    if (CpuInfo.VendorIndex != cvCyrix && CpuInfo.VendorIndex != cvIntel) {
        CpuInfo.L1CodeCacheKB = static_cast<std::uint16_t>(l1.EDX >> 24);
        CpuInfo.L1DataCacheKB = static_cast<std::uint16_t>(l1.ECX >> 24);
    }

    const TCpuidRegs l2 = ExecuteCpuid(0x80000006);
    if (CpuInfo.VendorIndex == cvAMD && (CpuInfo.ProcessorSignature & 0xFFF) == 0x630)
        CpuInfo.L2CacheKB = 64;  // the early Duron reports its L2 wrongly
    else if (CpuInfo.VendorIndex == cvCentaur && CpuInfo.EffectiveFamily == 6 &&
             (CpuInfo.EffectiveModel == 7 || CpuInfo.EffectiveModel == 8))
        CpuInfo.L2CacheKB = static_cast<std::uint16_t>(l2.ECX >> 24);  // the C3 uses the L1 layout
    else
        CpuInfo.L2CacheKB = static_cast<std::uint16_t>(l2.ECX >> 16);
}

void FillCpuInfo()
{
    CpuInfo = TCpuInfo{};
    try {
        if (HasCpuidInstruction()) {
            const std::uint32_t maxLeaf = ExecuteCpuid(0).EAX;
            DetectVendor();
            if (maxLeaf >= 1)
                ReadStandardFeatures();
            if (maxLeaf >= 2)
                ReadCacheDescriptors();
            // Asked of every processor with CPUID: some without leaf 1 still
            // have extended leaves.
            const std::uint32_t maxExtendedLeaf = ExecuteCpuid(0x80000000).EAX;
            if (maxExtendedLeaf >= 0x80000001)
                ReadExtendedFeatures();
            if (CpuInfo.Features.Contains(cfSSE))
                CheckOsXmmSupport();
            if (maxExtendedLeaf >= 0x80000006)
                ReadExtendedCacheInfo();
        } else if (HasX87Unit()) {
            CpuInfo.Features = {cfFPU};
        }
    } catch (...) {
        // Start-up must go on whatever the probing met; the record keeps
        // what was found before.
    }
}

TTargetClass TargetIndexFor(const TCpuInfo& info)
{
    const TCpuFeatureSet& f = info.Features;
    TTargetClass target = tcRTLReplacement;
    if (f.Contains(cfSSE2))
        target = tcBlendedSSE2;
    else if (f.Contains(cfSSE))
        target = tcBlendedSSE;
    else if (f.Contains(cfFPU) && f.Contains(cfCMOV) && f.Contains(cfMMX))
        target = tcBlendedMMX;
    else if (f.Contains(cfFPU) && f.Contains(cfCMOV))
        target = tcBlendedIA32;

    if (info.VendorIndex == cvAMD && info.EffectiveFamily == 15) {
        // The AMD rule reads the 4-bit model: dual-core parts are models 3
        // and 11 of several extended models.
        const bool dualCore = (info.BaseModel == 3 || info.BaseModel == 11) && f.Contains(cfSSE3);
        return dualCore ? tcAMD64X2 : tcAMD64;
    }
    if (info.VendorIndex == cvIntel) {
        if (info.EffectiveFamily == 6) {
            if (info.EffectiveModel == 13)
                return tcDothan;
            if (info.EffectiveModel == 14)
                return tcYonah;
        } else if (info.EffectiveFamily == 15) {
            if (info.EffectiveModel < 3)
                return tcNorthwood;
            if (info.EffectiveModel == 6)
                return tcPresler;
        }
    }
    return target;
}

void ClassifyTarget() { TargetIndex = TargetIndexFor(CpuInfo); }

void InitializeKestrionCPUID()
{
    static std::once_flag once;
    std::call_once(once, [] {
        FillCpuInfo();
        ClassifyTarget();
    });
}
