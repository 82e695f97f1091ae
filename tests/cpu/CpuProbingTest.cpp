// The probing into CpuInfo, run on recorded processors.
#include "cpu/CpuProbes.h"
#include "cpu/KestrionCPUID.h"
#include "tests/cpu/CpuidTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cputables;

namespace {

// CpuInfo is a global that outlives each test, and some tests install probes of their own, so both
// are put back. TargetIndex is not reset here: a test has to call ClassifyTarget or the start-up
// function before reading it.
class CpuProbing : public testing::Test {
protected:
    void SetUp() override { CpuInfo = TCpuInfo{}; }
    void TearDown() override
    {
        cpuprobes::RestoreHardwareProbes();
        CpuInfo = TCpuInfo{};
    }
};

bool WasAsked(const TCpuidTable& table, std::uint32_t leaf)
{
    const auto asked = table.Asked();
    return std::find(asked.begin(), asked.end(), leaf) != asked.end();
}

// The twelve bytes of a vendor text as leaf 0 returns them.
TCpuidTable VendorOnly(std::string_view vendor) { return TCpuidTable{VendorLeaf(1, vendor)}; }

}  // namespace

TEST(VendorTables, SignaturesAreTwelveCharactersAndNamesMatchTheRows)
{
    // Row 0 stands for no match and has an empty signature, so the length rule starts at row 1.
    // The UMC and SiS texts reach twelve characters through their trailing blank, which must not
    // be trimmed.
    EXPECT_EQ(VendorSignatures[cvUnknown], "");
    for (std::size_t row = 1; row < CpuVendorCount; ++row)
        EXPECT_EQ(VendorSignatures[row].size(), 12u) << row;
    EXPECT_EQ(VendorSignatures[cvUMC], "UMC UMC UMC ");
    EXPECT_EQ(VendorSignatures[cvSiS], "SiS SiS SiS ");
    EXPECT_EQ(VendorNames[cvUnknown], "Unknown");
    EXPECT_EQ(VendorNames[cvCentaur], "Centaur (VIA)");
    EXPECT_EQ(VendorNames[cvNSC], "National Semiconductor");
    EXPECT_EQ(sizeof(TCpuVendor), 1u);
}

TEST(CpuRecord, FieldsAreInOrderWithTheirWidths)
{
    EXPECT_EQ(sizeof(TCpuInfo::VendorIndex), 1u);
    EXPECT_EQ(sizeof(TCpuInfo::ProcessorSignature), 4u);
    EXPECT_EQ(sizeof(TCpuInfo::EffectiveFamily), 1u);
    EXPECT_EQ(sizeof(TCpuInfo::EffectiveModel), 1u);
    EXPECT_EQ(sizeof(TCpuInfo::BaseModel), 1u);
    EXPECT_EQ(sizeof(TCpuInfo::L1CodeCacheKB), 2u);
    EXPECT_EQ(sizeof(TCpuInfo::L3CacheKB), 2u);
    EXPECT_EQ(sizeof(TCpuInfo::Features), 2u);
    // Only the order of the members is fixed here, not their distances, so padding between them
    // may differ.
    const std::size_t offsets[] = {
        offsetof(TCpuInfo, VendorIndex),    offsetof(TCpuInfo, ProcessorSignature), offsetof(TCpuInfo, EffectiveFamily),
        offsetof(TCpuInfo, EffectiveModel), offsetof(TCpuInfo, BaseModel),          offsetof(TCpuInfo, L1CodeCacheKB),
        offsetof(TCpuInfo, L1DataCacheKB),  offsetof(TCpuInfo, L2CacheKB),          offsetof(TCpuInfo, L3CacheKB),
        offsetof(TCpuInfo, Features),
    };
    EXPECT_TRUE(std::is_sorted(std::begin(offsets), std::end(offsets)));
}

TEST(CpuFeatureSet, MemberNIsBitN)
{
    TCpuFeatureSet set;
    for (unsigned n = 0; n < 16; ++n) {
        // Bits is cleared each time so that 1 << n is the whole expected value, 0x2000 for n = 13.
        // A member's number is thereby its bit position: 0x8101 below is bits 0, 8 and 15 for
        // cfFPU, cfSSE2 and cf3DNow.
        set.Bits = 0;
        set.Include(static_cast<TCpuFeature>(n));
        EXPECT_EQ(set.Bits, 1u << n) << n;
    }
    EXPECT_EQ((TCpuFeatureSet{cfFPU, cfSSE2, cf3DNow}).Bits, 0x8101u);
    TCpuFeatureSet all{cfFPU, cfSSE, cfSSE2, cfSSE3};
    all.Exclude(cfSSE2);
    EXPECT_EQ(all, (TCpuFeatureSet{cfFPU, cfSSE, cfSSE3}));
    EXPECT_FALSE(all.Contains(cfSSE2));
}

TEST_F(CpuProbing, VendorTextSelectsItsRowExactly)
{
    struct Case {
        std::string_view Text;
        TCpuVendor Expected;
    };
    const Case cases[] = {
        {"AuthenticAMD", cvAMD},
        {"CentaurHauls", cvCentaur},
        {"CyrixInstead", cvCyrix},
        {"GenuineIntel", cvIntel},
        {"GenuineTMx86", cvTransmeta},
        {"NexGenDriven", cvNexGen},
        {"RiseRiseRise", cvRise},
        {"UMC UMC UMC ", cvUMC},
        {"Geode by NSC", cvNSC},
        {"SiS SiS SiS ", cvSiS},
        {"genuineintel", cvUnknown},
        {"GenuineIntek", cvUnknown},
        {"UMC UMC UMC", cvUnknown},
        {"", cvUnknown},
        {std::string_view("KVMKVMKVM\0\0\0", 12), cvUnknown},
    };
    for (const Case& c : cases) {
        // The recorded processor replaces the probes for as long as cpu is in scope, so it has to
        // be declared before the detection runs even though nothing reads it.
        TRecordedCpu cpu(VendorOnly(c.Text));
        // The field starts at a real vendor, so that a detection which writes nothing for an
        // unknown text is noticed instead of passing on a leftover cvUnknown.
        CpuInfo.VendorIndex = cvSiS;
        DetectVendor();
        EXPECT_EQ(CpuInfo.VendorIndex, c.Expected) << std::string(c.Text);
    }
}

// The processors of the recorded tables, probed from start to end.
TEST_F(CpuProbing, RecordedProcessorsGiveTheirWholeRecord)
{
    struct Case {
        const char* Name;
        std::function<TCpuidTable()> Table;
        TCpuInfo Expected;
        std::uint8_t Target;
    };
    const Case cases[] = {
        {"Pentium III Katmai",
         PentiumIIIKatmai,
         {.VendorIndex = cvIntel,
          .ProcessorSignature = 0x673,
          .EffectiveFamily = 6,
          .EffectiveModel = 7,
          .BaseModel = 7,
          .L1CodeCacheKB = 16,
          .L1DataCacheKB = 16,
          .L2CacheKB = 512,
          .L3CacheKB = 0,
          .Features = {cfFPU, cfTSC, cfCX8, cfSEP, cfCMOV, cfMMX, cfFXSR, cfSSE}},
         3},
        {"Pentium 4 Northwood",
         Pentium4Northwood,
         {.VendorIndex = cvIntel,
          .ProcessorSignature = 0xF27,
          .EffectiveFamily = 15,
          .EffectiveModel = 2,
          .BaseModel = 2,
          .L1CodeCacheKB = 12,
          .L1DataCacheKB = 8,
          .L2CacheKB = 512,
          .L3CacheKB = 0,
          .Features = {cfFPU, cfTSC, cfCX8, cfSEP, cfCMOV, cfMMX, cfFXSR, cfSSE, cfSSE2}},
         7},
        {"Athlon 64 X2",
         Athlon64X2,
         {.VendorIndex = cvAMD,
          .ProcessorSignature = 0x20FB1,
          .EffectiveFamily = 15,
          .EffectiveModel = 43,
          .BaseModel = 11,
          .L1CodeCacheKB = 64,
          .L1DataCacheKB = 64,
          .L2CacheKB = 1024,
          .L3CacheKB = 0,
          .Features = {cfFPU, cfTSC, cfCX8, cfSEP, cfCMOV, cfMMX, cfFXSR, cfSSE, cfSSE2, cfSSE3, cfLM, cfMmxExt,
                       cf3DNowExt, cf3DNow}},
         10},
        {"VIA C3",
         CentaurC3,
         {.VendorIndex = cvCentaur,
          .ProcessorSignature = 0x688,
          .EffectiveFamily = 6,
          .EffectiveModel = 8,
          .BaseModel = 8,
          .L1CodeCacheKB = 64,
          .L1DataCacheKB = 64,
          .L2CacheKB = 64,
          .L3CacheKB = 0,
          .Features = {cfFPU, cfTSC, cfCX8, cfMMX, cf3DNow}},
         0},
        {"max leaf 0", IntelMaxLeafZero, {.VendorIndex = cvIntel, .Features = {cfLM}}, 0},
        {"Pentium Pro",
         PentiumProWithSepQuirk,
         {.VendorIndex = cvIntel,
          .ProcessorSignature = 0x619,
          .EffectiveFamily = 6,
          .EffectiveModel = 1,
          .BaseModel = 1,
          .L1CodeCacheKB = 8,
          .L1DataCacheKB = 8,
          .L2CacheKB = 256,
          .L3CacheKB = 0,
          .Features = {cfFPU, cfTSC, cfCX8, cfCMOV}},
         1},
        // Family field 15 with extended family 10 (19h): generic, since only
        // AMD's family 15 itself has classes of its own.
        {"this machine (AMD EPYC under KVM)",
         ThisMachine,
         {.VendorIndex = cvAMD,
          .ProcessorSignature = 0x00A00F11,
          .EffectiveFamily = 25,
          .EffectiveModel = 1,
          .BaseModel = 1,
          .L1CodeCacheKB = 32,
          .L1DataCacheKB = 32,
          .L2CacheKB = 512,
          .L3CacheKB = 0,
          .Features = {cfFPU, cfTSC, cfCX8, cfSEP, cfCMOV, cfMMX, cfFXSR, cfSSE, cfSSE2, cfSSE3, cfCMPXCHG16B, cfLM,
                       cfMmxExt}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordedCpu cpu(c.Table());
        // The record is not cleared between cases: FillCpuInfo has to do that itself, or the zeros
        // expected for "max leaf 0" would still hold the VIA C3's sizes.
        FillCpuInfo();
        EXPECT_EQ(CpuInfo, c.Expected);
        ClassifyTarget();
        EXPECT_EQ(TargetIndex, c.Target);
    }
}

TEST_F(CpuProbing, MaxLeafZeroSkipsLeavesOneAndTwoButAsksTheExtendedMaximum)
{
    TRecordedCpu cpu(IntelMaxLeafZero());
    FillCpuInfo();
    EXPECT_FALSE(WasAsked(cpu.Table(), 1));
    EXPECT_FALSE(WasAsked(cpu.Table(), 2));
    EXPECT_TRUE(WasAsked(cpu.Table(), 0x80000000));
    // The extended leaves have a maximum of their own, so a standard maximum of 0 does not rule
    // them out, and cfLM can still be found through them.
    EXPECT_TRUE(CpuInfo.Features.Contains(cfLM));
}

TEST_F(CpuProbing, ExtendedMaximumDecidesWhichExtendedLeavesAreRead)
{
    struct Case {
        std::uint32_t MaxExtendedLeaf;
        bool Features;
        bool Caches;
    };
    // 0x03020101 is what an Intel processor without extended leaves answers.
    const Case cases[] = {
        {0x03020101, false, false}, {0x80000000, false, false}, {0x80000001, true, false},
        {0x80000005, true, false},  {0x80000006, true, true},   {0x80000008, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.MaxExtendedLeaf);
        TCpuidTable table = Athlon64X2();
        // Adding the leaf again replaces the Athlon's own maximum, while its higher leaves stay in
        // the table. A read past the new maximum would therefore succeed and show up in both the
        // record and the list of asked leaves.
        table.Add(0x80000000, {c.MaxExtendedLeaf, 0, 0, 0});
        TRecordedCpu cpu(table);
        FillCpuInfo();
        EXPECT_EQ(CpuInfo.Features.Contains(cfLM), c.Features);
        EXPECT_EQ(WasAsked(cpu.Table(), 0x80000001), c.Features);
        // L2 needs leaf 0x80000006 to be within the maximum; with 0x80000005 as the last leaf it
        // stays 0.
        EXPECT_EQ(CpuInfo.L2CacheKB, c.Caches ? 1024 : 0);
        EXPECT_EQ(WasAsked(cpu.Table(), 0x80000006), c.Caches);
    }
}

TEST_F(CpuProbing, FamilyAndModelTakeTheirExtensionsOnlyForFamily15)
{
    struct Case {
        std::uint32_t Signature;
        std::uint8_t Family, Model, BaseModel;
    };
    // With family field 15, the extended family is added and the extended model goes above the
    // base model: 0x00120F31 gives 15 + 1 = 16 and 2 * 16 + 3 = 35, with base model 3. For
    // 0x00010677 the family field is 6, so model 7 stands.
    const Case cases[] = {
        {0x00000673, 6, 7, 7},     {0x00010677, 6, 7, 7},  // extended model 1 ignored for family 6
        {0x00120F31, 16, 35, 3},                           // extended family 1, extended model 2
        {0x00000F27, 15, 2, 2},    {0x00020FB1, 15, 43, 11},
        {0x00A00F11, 25, 1, 1},    {0x0FF00F00, 14, 0, 0},  // 15 + 255 wraps in the byte, as the field is 8 bits
        {0x000F0FF0, 15, 255, 15}, {0x00003F00, 15, 0, 0},  // the type bits change nothing
    };
    for (const Case& c : cases) {
        TRecordedCpu cpu(TCpuidTable{VendorLeaf(1, "GenuineIntel"), {1, {c.Signature, 0, 0, 0}}});
        // DetectVendor comes first because ReadStandardFeatures judges some bits, those of
        // cfMONITOR and cfSEP, by the vendor.
        DetectVendor();
        ReadStandardFeatures();
        EXPECT_EQ(CpuInfo.ProcessorSignature, c.Signature);
        EXPECT_EQ(CpuInfo.EffectiveFamily, c.Family) << std::hex << c.Signature;
        EXPECT_EQ(CpuInfo.EffectiveModel, c.Model) << std::hex << c.Signature;
        EXPECT_EQ(CpuInfo.BaseModel, c.BaseModel) << std::hex << c.Signature;
    }
}

TEST_F(CpuProbing, EachStandardFeatureComesFromItsBit)
{
    struct Case {
        std::uint32_t ECX, EDX;
        TCpuFeature Feature;
    };
    const Case cases[] = {
        {0, 1u << 0, cfFPU},   {0, 1u << 4, cfTSC},  {0, 1u << 8, cfCX8},     {0, 1u << 11, cfSEP},
        {0, 1u << 15, cfCMOV}, {0, 1u << 23, cfMMX}, {0, 1u << 24, cfFXSR},   {0, 1u << 25, cfSSE},
        {0, 1u << 26, cfSSE2}, {1u << 0, 0, cfSSE3}, {1u << 3, 0, cfMONITOR}, {1u << 13, 0, cfCMPXCHG16B},
    };
    for (const Case& c : cases) {
        // Signature 0x6F6 lies above those that lose cfSEP, and the vendor is Intel because
        // cfMONITOR is refused to the others tried below; with either changed, a row of the table
        // could fail.
        TRecordedCpu cpu(TCpuidTable{VendorLeaf(1, "GenuineIntel"), {1, {0x6F6, 0, c.ECX, c.EDX}}});
        CpuInfo = TCpuInfo{};
        DetectVendor();
        ReadStandardFeatures();
        EXPECT_EQ(CpuInfo.Features, TCpuFeatureSet{c.Feature}) << int(c.Feature);
    }
    // Bits without a member of their own add nothing.
    TRecordedCpu cpu(
        TCpuidTable{VendorLeaf(1, "GenuineIntel"),
                    {1, {0x6F6, 0xFFFFFFFF, ~Bits({0, 3, 13}), ~Bits({0, 4, 8, 11, 15, 23, 24, 25, 26})}}});
    // The ECX and EDX values are the complement of the twelve listed bits, three and nine of them,
    // and EBX is all ones. A set that stays empty shows that no unlisted bit is taken for a
    // member.
    CpuInfo = TCpuInfo{};
    DetectVendor();
    ReadStandardFeatures();
    EXPECT_EQ(CpuInfo.Features, TCpuFeatureSet{});
}

TEST_F(CpuProbing, MonitorCountsOnlyForIntel)
{
    struct Case {
        const char* Vendor;
        bool Monitor;
    };
    for (auto [vendor, expected] :
         {Case{"GenuineIntel", true}, Case{"AuthenticAMD", false}, Case{"CentaurHauls", false}}) {
        TRecordedCpu cpu(TCpuidTable{VendorLeaf(1, vendor), {1, {0x6F6, 0, 1u << 3, 0}}});
        CpuInfo = TCpuInfo{};
        DetectVendor();
        ReadStandardFeatures();
        EXPECT_EQ(CpuInfo.Features.Contains(cfMONITOR), expected) << vendor;
    }
}

TEST_F(CpuProbing, SepIsWithdrawnFromEarlyIntelSignaturesOnly)
{
    struct Case {
        const char* Vendor;
        std::uint32_t Signature;
        bool Sep;
    };
    // The bit is withdrawn when the masked signature is below 0x633. 0xC632 and 0xF0000632 both
    // mask to 0x632 and lose it, while 0x1632 keeps its type bit and so lies above the limit.
    const Case cases[] = {
        {"GenuineIntel", 0x632, false},
        {"GenuineIntel", 0x633, true},
        {"GenuineIntel", 0x619, false},
        // The mask keeps the type bits 12-13 and drops the reserved bits 14-15
        // and 28-31.
        {"GenuineIntel", 0x1632, true},
        {"GenuineIntel", 0x2632, true},
        {"GenuineIntel", 0xC632, false},
        {"GenuineIntel", 0xF0000632, false},
        {"GenuineIntel", 0x10632, true},  // extended model counts
        {"GenuineIntel", 0x634, true},
        {"AuthenticAMD", 0x632, true},
        {"CyrixInstead", 0x600, true},
    };
    for (const Case& c : cases) {
        TRecordedCpu cpu(TCpuidTable{VendorLeaf(1, c.Vendor), {1, {c.Signature, 0, 0, 1u << 11}}});
        CpuInfo = TCpuInfo{};
        DetectVendor();
        ReadStandardFeatures();
        EXPECT_EQ(CpuInfo.Features.Contains(cfSEP), c.Sep) << c.Vendor << std::hex << " 0x" << c.Signature;
    }
}

TEST_F(CpuProbing, ExtendedFeaturesComeFromLeaf80000001Edx)
{
    struct Case {
        unsigned Bit;
        TCpuFeature Feature;
    };
    for (const Case& c : {Case{29, cfLM}, Case{22, cfMmxExt}, Case{30, cf3DNowExt}, Case{31, cf3DNow}}) {
        // The other three registers are all ones, so a reader that took the wrong one would
        // collect extra members.
        TRecordedCpu cpu(TCpuidTable{{0x80000001, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1u << c.Bit}}});
        CpuInfo = TCpuInfo{};
        ReadExtendedFeatures();
        EXPECT_EQ(CpuInfo.Features, TCpuFeatureSet{c.Feature}) << c.Bit;
    }
}

namespace {

// The four sizes of the record by themselves, so that cache tests can compare and list them
// without the other fields.
struct TCacheSizes {
    std::uint16_t L1Code, L1Data, L2, L3;
    friend bool operator==(const TCacheSizes&, const TCacheSizes&) = default;
};

TCacheSizes Caches(const TCpuInfo& info)
{
    return {info.L1CodeCacheKB, info.L1DataCacheKB, info.L2CacheKB, info.L3CacheKB};
}

// Google Test finds this by argument-dependent lookup and uses it in failure messages; without it
// the sizes would appear as raw bytes.
void PrintTo(const TCacheSizes& c, std::ostream* os)
{
    *os << "{L1 code " << c.L1Code << ", L1 data " << c.L1Data << ", L2 " << c.L2 << ", L3 " << c.L3 << "}";
}

// Leaf 2 of one pass with the given descriptor bytes in EBX, ECX, EDX.
TCpuidRegs OnePass(std::initializer_list<std::uint8_t> bytes)
{
    // Bytes fill the registers from the lowest upwards, four to each: {0x43, 0x22, 0x40} becomes
    // EBX 0x00402243. The order matters because later descriptors override earlier ones. At most
    // twelve bytes fit; a thirteenth would write past regs.
    std::uint32_t regs[3] = {};
    std::size_t n = 0;
    for (std::uint8_t b : bytes) {
        regs[n / 4] |= std::uint32_t(b) << (8 * (n % 4));
        ++n;
    }
    // EAX has the pass count 1 in its low byte and zeros above, which are ignored as descriptors.
    return {0x00000001, regs[0], regs[1], regs[2]};
}

TCacheSizes ScanDescriptors(TCpuVendor vendor, TCpuidRegs leaf2, TCacheSizes before = {})
{
    TRecordedCpu cpu(TCpuidTable{{2, leaf2}});
    // The record is cleared before the vendor and the starting sizes go in. Both matter to the
    // scan: 0x40 acts on what was found before it, and the vendor decides 0x70 and 0x80.
    CpuInfo = TCpuInfo{};
    CpuInfo.VendorIndex = vendor;
    CpuInfo.L1CodeCacheKB = before.L1Code;
    CpuInfo.L1DataCacheKB = before.L1Data;
    CpuInfo.L2CacheKB = before.L2;
    CpuInfo.L3CacheKB = before.L3;
    ReadCacheDescriptors();
    return Caches(CpuInfo);
}

}  // namespace

TEST_F(CpuProbing, EveryCacheDescriptorSetsItsSize)
{
    struct Case {
        std::uint8_t Code;
        TCacheSizes Expected;
    };
    const Case cases[] = {
        {0x06, {8, 0, 0, 0}},    {0x08, {16, 0, 0, 0}},   {0x0A, {0, 8, 0, 0}},    {0x0C, {0, 16, 0, 0}},
        {0x22, {0, 0, 0, 512}},  {0x23, {0, 0, 0, 1024}}, {0x25, {0, 0, 0, 2048}}, {0x29, {0, 0, 0, 4096}},
        {0x2C, {0, 32, 0, 0}},   {0x30, {32, 0, 0, 0}},   {0x39, {0, 0, 128, 0}},  {0x3B, {0, 0, 128, 0}},
        {0x3C, {0, 0, 256, 0}},  {0x41, {0, 0, 128, 0}},  {0x42, {0, 0, 256, 0}},  {0x43, {0, 0, 512, 0}},
        {0x44, {0, 0, 1024, 0}}, {0x45, {0, 0, 2048, 0}}, {0x60, {0, 16, 0, 0}},   {0x66, {0, 8, 0, 0}},
        {0x67, {0, 16, 0, 0}},   {0x68, {0, 32, 0, 0}},   {0x70, {12, 0, 0, 0}},   {0x71, {16, 0, 0, 0}},
        {0x72, {32, 0, 0, 0}},   {0x78, {0, 0, 1024, 0}}, {0x79, {0, 0, 128, 0}},  {0x7A, {0, 0, 256, 0}},
        {0x7B, {0, 0, 512, 0}},  {0x7C, {0, 0, 1024, 0}}, {0x7D, {0, 0, 2048, 0}}, {0x7F, {0, 0, 512, 0}},
        {0x80, {0, 0, 0, 0}},    {0x82, {0, 0, 256, 0}},  {0x83, {0, 0, 512, 0}},  {0x84, {0, 0, 1024, 0}},
        {0x85, {0, 0, 2048, 0}}, {0x86, {0, 0, 512, 0}},  {0x87, {0, 0, 1024, 0}},
    };
    // Each descriptor is scanned alone from zero sizes, so the expected row shows its whole
    // effect. 0x80 is listed with zeros because it sets sizes for Cyrix and NSC but not for Intel.
    for (const Case& c : cases)
        EXPECT_EQ(ScanDescriptors(cvIntel, OnePass({c.Code})), c.Expected) << std::hex << int(c.Code);

    // Everything else, 0 included, is ignored.
    for (unsigned code = 0; code < 256; ++code) {
        const bool listed =
            std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.Code == code; });
        // 0x40 is left out because its effect depends on the descriptors before it; the next test
        // covers it.
        if (!listed && code != 0x40) {
            EXPECT_EQ(ScanDescriptors(cvIntel, OnePass({std::uint8_t(code)})), (TCacheSizes{})) << std::hex << code;
        }
    }
}

TEST_F(CpuProbing, CacheDescriptorsDependingOnOrderAndVendor)
{
    struct Case {
        const char* What;
        TCpuVendor Vendor;
        TCpuidRegs Leaf2;
        TCacheSizes Before, Expected;
    };
    // In the second row 0x43 sets L2 to 512, 0x22 sets L3 to 512 and 0x40 clears L3 again; in the
    // first, 0x40 comes before 0x43 and the starting L3 of 1024 survives. In "EAX before EDX" byte
    // 1 of EAX gives 2048 and EDX then overrides it with 512.
    const Case cases[] = {
        {"0x40 before any L2 changes nothing", cvIntel, OnePass({0x40, 0x43}), {0, 0, 0, 1024}, {0, 0, 512, 1024}},
        {"0x40 after an L2 clears L3", cvIntel, OnePass({0x43, 0x22, 0x40}), {}, {0, 0, 512, 0}},
        {"a later byte overrides", cvIntel, OnePass({0x43, 0x45}), {}, {0, 0, 2048, 0}},
        {"EAX before EDX", cvIntel, {0x00004501, 0, 0, 0x43}, {}, {0, 0, 512, 0}},
        {"EAX byte 0 is the count", cvIntel, {0x00000043, 0, 0, 0}, {}, {0, 0, 0, 0}},
        {"bit 31 is not examined", cvIntel, {0x80000001, 0x80000043, 0, 0}, {}, {0, 0, 512, 0}},
        {"0x70 on Cyrix", cvCyrix, OnePass({0x70}), {}, {0, 0, 0, 0}},
        {"0x70 on NSC", cvNSC, OnePass({0x70}), {}, {0, 0, 0, 0}},
        {"0x70 on AMD", cvAMD, OnePass({0x70}), {}, {12, 0, 0, 0}},
        {"0x80 on Cyrix", cvCyrix, OnePass({0x80}), {}, {8, 8, 0, 0}},
        {"0x80 on NSC", cvNSC, OnePass({0x80}), {}, {8, 8, 0, 0}},
        {"0x80 on Intel", cvIntel, OnePass({0x80}), {4, 4, 0, 0}, {4, 4, 0, 0}},
        {"a pass count of 0 leaves the sizes", cvIntel, {0x43434300, 0x43, 0x43, 0x43}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanDescriptors(c.Vendor, c.Leaf2, c.Before), c.Expected) << c.What;
}

TEST_F(CpuProbing, EachPassAsksLeaf2Again)
{
    // Two passes answering differently: the second pass reads the second
    // answer, and leaf 2 is asked exactly twice.
    const TCpuidRegs answers[] = {{0x00004302, 0, 0, 0x08}, {0x00002202, 0, 0, 0x0C}};
    // In the first answer the low byte asks for two passes, 0x43 gives L2 512 and 0x08 gives L1
    // code 16. The second adds 0x22, L3 512, and 0x0C, L1 data 16. The four sizes are complete
    // only if both answers were read.
    int calls = 0;
    cpuprobes::SetCpuid([&](std::uint32_t leaf) {
        EXPECT_EQ(leaf, 2u);
        // The index is held at 1 so that an extra call repeats the last answer instead of reading
        // past the array; the count below still exposes it.
        return answers[std::min(calls++, 1)];
    });
    ReadCacheDescriptors();
    // The probe holds references to locals of this test, so it is removed before they go out of
    // scope.
    cpuprobes::RestoreHardwareProbes();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Caches(CpuInfo), (TCacheSizes{16, 16, 512, 512}));
}

TEST_F(CpuProbing, ExtendedCacheInformation)
{
    struct Case {
        const char* What;
        TCpuVendor Vendor;
        std::uint32_t Signature;
        std::uint8_t Family, Model;
        TCacheSizes Before;
        std::uint32_t Leaf5Ecx, Leaf5Edx, Leaf6Ecx;
        TCacheSizes Expected;
    };
    // The L2 size is normally bits 16-31 of leaf 0x80000006 ECX: 0x0200 is 512. C3 models 7 and 8
    // have it in the top byte instead, where 0x40040120 gives 64 rather than 0x4004, 16388. L1
    // sizes are the top bytes of leaf 0x80000005, but the Intel and Cyrix rows keep what they had.
    const Case cases[] = {
        {"AMD takes L1 and L2", cvAMD, 0xF48, 15, 4, {}, 0x40020140, 0x40020140, 0x02008140, {64, 64, 512, 0}},
        {"early Duron reports 64 K", cvAMD, 0x630, 6, 3, {}, 0x40020140, 0x40020140, 0x00408140, {64, 64, 64, 0}},
        {"Duron type bits do not count", cvAMD, 0x1630, 6, 3, {}, 0x40020140, 0x40020140, 0x00408140, {64, 64, 64, 0}},
        {"Intel keeps its leaf-2 L1",
         cvIntel,
         0x6F6,
         6,
         15,
         {32, 32, 1024, 0},
         0xFF000000,
         0xFF000000,
         0x10008040,
         {32, 32, 4096, 0}},
        {"Cyrix keeps its L1",
         cvCyrix,
         0x600,
         6,
         0,
         {16, 16, 0, 0},
         0x40000000,
         0x40000000,
         0x01000000,
         {16, 16, 256, 0}},
        {"C3 model 7 reads the top byte",
         cvCentaur,
         0x673,
         6,
         7,
         {},
         0x40040120,
         0x40040120,
         0x40040120,
         {64, 64, 64, 0}},
        {"C3 model 8 reads the top byte",
         cvCentaur,
         0x688,
         6,
         8,
         {},
         0x40040120,
         0x40040120,
         0x40040120,
         {64, 64, 64, 0}},
        {"C3 model 9 reads bits 16-31",
         cvCentaur,
         0x698,
         6,
         9,
         {},
         0x40040120,
         0x40040120,
         0x00404120,
         {64, 64, 64, 0}},
        {"Transmeta", cvTransmeta, 0x543, 5, 4, {}, 0x40000000, 0x40000000, 0x01000000, {64, 64, 256, 0}},
    };
    for (const Case& c : cases) {
        TRecordedCpu cpu(
            TCpuidTable{{0x80000005, {0, 0, c.Leaf5Ecx, c.Leaf5Edx}}, {0x80000006, {0, 0, c.Leaf6Ecx, 0}}});
        // The record is filled by hand because ReadExtendedCacheInfo depends on earlier findings,
        // such as vendor and model, and no leaf 1 is there to supply them.
        CpuInfo = TCpuInfo{.VendorIndex = c.Vendor,
                           .ProcessorSignature = c.Signature,
                           .EffectiveFamily = c.Family,
                           .EffectiveModel = c.Model,
                           .BaseModel = c.Model,
                           .L1CodeCacheKB = c.Before.L1Code,
                           .L1DataCacheKB = c.Before.L1Data,
                           .L2CacheKB = c.Before.L2,
                           .L3CacheKB = c.Before.L3,
                           .Features = {}};
        ReadExtendedCacheInfo();
        EXPECT_EQ(Caches(CpuInfo), c.Expected) << c.What;
    }
}

TEST_F(CpuProbing, SseFaultWithdrawsTheThreeSseMembersOnly)
{
    // Core 2 (family 6, model 15) with SSE, SSE2 and SSE3.
    const TCpuidTable core2{
        VendorLeaf(10, "GenuineIntel"),
        {1, {0x000006F6, 0x00020800, Bits({0, 13}), Bits({0, 4, 8, 11, 15, 23, 24, 25, 26})}},
    };
    {
        // The false makes the XMM check fail. SSE, SSE2 and SSE3 go, while cfFXSR and
        // cfCMPXCHG16B, read from the same leaf, stay; the target drops from 4 to 2.
        TRecordedCpu cpu(core2, false);
        FillCpuInfo();
        EXPECT_EQ(CpuInfo.Features, (TCpuFeatureSet{cfFPU, cfTSC, cfCX8, cfSEP, cfCMOV, cfMMX, cfFXSR, cfCMPXCHG16B}));
        ClassifyTarget();
        EXPECT_EQ(TargetIndex, 2);
    }
    {
        TRecordedCpu cpu(core2, true);
        FillCpuInfo();
        EXPECT_TRUE(CpuInfo.Features.Contains(cfSSE3));
        ClassifyTarget();
        EXPECT_EQ(TargetIndex, 4);
    }
}

TEST_F(CpuProbing, XmmCheckRunsOnlyWhenSseIsReported)
{
    int checks = 0;
    TRecordedCpu cpu(CentaurC3());
    // Installed after cpu, so that it replaces the XMM check cpu brought along.
    cpuprobes::SetXmmInstructionRuns([&] {
        ++checks;
        return false;
    });
    FillCpuInfo();
    EXPECT_EQ(checks, 0);

    // Only the CPUID answers change; the counting check stays in place. The count therefore rises
    // from 0 to 1, and its false answer removes cfSSE.
    cpuprobes::SetCpuid(PentiumIIIKatmai());
    FillCpuInfo();
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(CpuInfo.Features.Contains(cfSSE));
}

TEST_F(CpuProbing, WithoutCpuidOnlyTheX87ProbeCounts)
{
    TCpuidTable table = PentiumIIIKatmai();
    for (bool x87 : {true, false}) {
        // The Pentium III answers are installed although CPUID is said to be absent, so that a
        // leaf asked all the same would be recorded in the table and fail the last check.
        cpuprobes::SetCpuid(table);
        cpuprobes::SetCpuidPresence([] { return false; });
        cpuprobes::SetX87Presence([x87] { return x87; });
        // A leftover size that the fill must clear, since no leaf is read to overwrite it.
        CpuInfo.L2CacheKB = 256;
        FillCpuInfo();
        EXPECT_EQ(CpuInfo, (TCpuInfo{.Features = x87 ? TCpuFeatureSet{cfFPU} : TCpuFeatureSet{}})) << x87;
        ClassifyTarget();
        EXPECT_EQ(TargetIndex, 0);
    }
    EXPECT_TRUE(table.Asked().empty());
}

TEST_F(CpuProbing, AFaultPartWayKeepsWhatWasFoundAndIsSwallowed)
{
    const TCpuidTable katmai = PentiumIIIKatmai();
    cpuprobes::SetCpuidPresence([] { return true; });
    cpuprobes::SetCpuid([&](std::uint32_t leaf) {
        // Leaves 0 and 1 have been answered by the time leaf 2 throws, so vendor, signature and
        // features are kept and the cache sizes stay 0.
        if (leaf == 2)
            throw std::runtime_error("leaf 2");
        return katmai(leaf);
    });
    EXPECT_NO_THROW(FillCpuInfo());
    EXPECT_EQ(CpuInfo, (TCpuInfo{.VendorIndex = cvIntel,
                                 .ProcessorSignature = 0x673,
                                 .EffectiveFamily = 6,
                                 .EffectiveModel = 7,
                                 .BaseModel = 7,
                                 .Features = {cfFPU, cfTSC, cfCX8, cfSEP, cfCMOV, cfMMX, cfFXSR, cfSSE}}));

    // Even the presence test may fail; the record is then all zeros.
    CpuInfo.L2CacheKB = 128;
    // An int is thrown, not a std::exception, so a handler for standard exceptions alone would let
    // it through. The return type is spelled out because a lambda that just throws would be
    // deduced as void.
    cpuprobes::SetCpuidPresence([]() -> bool { throw 42; });
    EXPECT_NO_THROW(FillCpuInfo());
    EXPECT_EQ(CpuInfo, TCpuInfo{});
}

TEST_F(CpuProbing, StartUpProbesOnce)
{
    {
        // The start-up function probes on its first call in the process, so this test needs that
        // call to be its own.
        TRecordedCpu cpu(PentiumIIIKatmai());
        InitializeKestrionCPUID();
    }
    EXPECT_EQ(CpuInfo.ProcessorSignature, 0x673u);
    EXPECT_EQ(TargetIndex, 3);

    TRecordedCpu cpu(Pentium4Northwood());
    InitializeKestrionCPUID();
    EXPECT_EQ(CpuInfo.ProcessorSignature, 0x673u);
    EXPECT_EQ(TargetIndex, 3);
    // The second processor was not even asked for a leaf, so the unchanged record is not the
    // result of a probe that was thrown away.
    EXPECT_TRUE(cpu.Table().Asked().empty());
}
