/*
 * Checks how vendor, family, model and features lead to a target class number, with no processor
 * asked. One table of hand-written processors feeds two tests: the first hands each record to
 * TargetIndexFor as an argument, the second sends the same record through the globals CpuInfo and
 * TargetIndex by way of ClassifyTarget. The last two tests tie the numbers used in the table to
 * the names and to the enumeration.
 */
#include "cpu/KestrionCPUID.h"
#include "tests/cpu/CpuidTables.h"

#include <gtest/gtest.h>

namespace {

// Model is the effective model and BaseModel its low four bits, as in 43 = 2 * 16 + 11. One AMD
// row breaks this on purpose, with model 11 and base model 7, to show which of the two is read.
struct Case {
    const char* What;
    TCpuVendor Vendor;
    std::uint8_t Family, Model, BaseModel;
    TCpuFeatureSet Features;
    std::uint8_t Target;
};

// Up to Sse2 each set adds one feature and raises the generic level by one, from 1 to 4. Sse3 has
// no generic level of its own and stays at 4.
constexpr TCpuFeatureSet X87Cmov{cfFPU, cfCMOV};
constexpr TCpuFeatureSet X87CmovMmx{cfFPU, cfCMOV, cfMMX};
constexpr TCpuFeatureSet Sse{cfFPU, cfCMOV, cfMMX, cfSSE};
constexpr TCpuFeatureSet Sse2{cfFPU, cfCMOV, cfMMX, cfSSE, cfSSE2};
constexpr TCpuFeatureSet Sse3{cfFPU, cfCMOV, cfMMX, cfSSE, cfSSE2, cfSSE3};

// A rule for a specific processor wins over the generic level: Dothan without SSE2 is still 5,
// though its features alone would give 2. The rows around a special model keep its rule from
// spreading: model 13 is 5 for Intel family 6, but 4 for Centaur and 0 for Intel family 5. AMD
// family 15 is 10 only with SSE3 and base model 3 or 11, otherwise 9.
const Case Cases[] = {
    // the generic levels
    {"nothing", cvUnknown, 0, 0, 0, {}, 0},
    {"x87 only", cvIntel, 5, 2, 2, {cfFPU}, 0},
    {"x87 and conditional moves", cvIntel, 6, 1, 1, X87Cmov, 1},
    {"MMX without conditional moves", cvCentaur, 6, 8, 8, {cfFPU, cfMMX}, 0},
    {"conditional moves without x87", cvUnknown, 6, 0, 0, {cfCMOV, cfMMX}, 0},
    {"x87, conditional moves and MMX", cvIntel, 6, 5, 5, X87CmovMmx, 2},
    {"SSE", cvIntel, 6, 7, 7, Sse, 3},
    {"SSE alone asks for nothing else", cvUnknown, 0, 0, 0, {cfSSE}, 3},
    {"SSE2 alone asks for nothing else", cvUnknown, 0, 0, 0, {cfSSE2}, 4},
    {"SSE2", cvIntel, 6, 15, 15, Sse2, 4},
    {"other vendor with SSE2", cvCentaur, 6, 13, 13, Sse2, 4},
    {"other vendor, family 15, with SSE2", cvTransmeta, 15, 2, 2, Sse2, 4},
    // Intel cores
    {"Dothan", cvIntel, 6, 13, 13, Sse2, 5},
    {"Dothan without SSE2", cvIntel, 6, 13, 13, X87CmovMmx, 5},
    {"Yonah", cvIntel, 6, 14, 14, Sse3, 6},
    {"Intel family 6 model 12", cvIntel, 6, 12, 12, Sse2, 4},
    {"Northwood model 0", cvIntel, 15, 0, 0, Sse2, 7},
    {"Northwood model 1", cvIntel, 15, 1, 1, Sse2, 7},
    {"Northwood model 2", cvIntel, 15, 2, 2, Sse2, 7},
    {"Prescott model 3", cvIntel, 15, 3, 3, Sse3, 4},
    {"Prescott model 4", cvIntel, 15, 4, 4, Sse3, 4},
    {"Intel family 15 model 5", cvIntel, 15, 5, 5, Sse3, 4},
    {"Presler", cvIntel, 15, 6, 6, Sse3, 8},
    {"Intel family 15 model 7", cvIntel, 15, 7, 7, Sse3, 4},
    {"Intel family 15 extended model 1, base 3", cvIntel, 15, 19, 3, Sse3, 4},
    {"Intel family 16", cvIntel, 16, 2, 2, Sse3, 4},
    {"Intel family 5 model 13", cvIntel, 5, 13, 13, {cfFPU}, 0},
    // AMD family 15
    {"AMD 64, base model 4", cvAMD, 15, 4, 4, Sse2, 9},
    {"AMD base model 11 without SSE3", cvAMD, 15, 43, 11, Sse2, 9},
    {"AMD base model 11 with SSE3", cvAMD, 15, 43, 11, Sse3, 10},
    {"AMD base model 3 with SSE3", cvAMD, 15, 35, 3, Sse3, 10},
    {"AMD base model 3 without SSE3", cvAMD, 15, 3, 3, Sse2, 9},
    {"AMD base model 4 with SSE3", cvAMD, 15, 36, 4, Sse3, 9},
    {"AMD reads the base model, not the effective", cvAMD, 15, 11, 7, Sse3, 9},
    {"AMD family 15 without any feature", cvAMD, 15, 4, 4, {}, 9},
    {"AMD family 16", cvAMD, 16, 2, 2, Sse3, 4},
    {"AMD family 25", cvAMD, 25, 1, 1, Sse3, 4},
    {"AMD family 6", cvAMD, 6, 10, 10, {cfFPU, cfCMOV, cfMMX}, 2},
};

}  // namespace

TEST(TargetClassification, Rules)
{
    for (const Case& c : Cases) {
        const TCpuInfo info{.VendorIndex = c.Vendor,
                            .EffectiveFamily = c.Family,
                            .EffectiveModel = c.Model,
                            .BaseModel = c.BaseModel,
                            .Features = c.Features};
        // The row's text names the failing case, since all rows share this line.
        EXPECT_EQ(TargetIndexFor(info), c.Target) << c.What;
    }
}

TEST(TargetClassification, ClassifyTargetReadsCpuInfoIntoTargetIndex)
{
    for (const Case& c : Cases) {
        CpuInfo = TCpuInfo{.VendorIndex = c.Vendor,
                           .EffectiveFamily = c.Family,
                           .EffectiveModel = c.Model,
                           .BaseModel = c.BaseModel,
                           .Features = c.Features};
        // No class has the number 99, so a ClassifyTarget that wrote nothing would fail even where
        // two rows in a row expect the same result.
        TargetIndex = 99;
        ClassifyTarget();
        EXPECT_EQ(TargetIndex, c.Target) << c.What;
    }
    // Without this reset, later tests in the same program would find the last row's AMD processor
    // and its target 2.
    CpuInfo = TCpuInfo{};
    TargetIndex = 0;
}

TEST(TargetClassification, Names)
{
    const char* expected[] = {"RTLReplacement", "Blended_IA32", "Blended_MMX", "Blended_SSE", "Blended_SSE2", "Dothan",
                              "Yonah",          "Northwood",    "Presler",     "AMD_64",      "AMD_64X2"};
    // Fatal, because the loop below runs to the size of TargetNames and would read past the end of
    // a shorter expected array.
    ASSERT_EQ(TargetNames.size(), std::size(expected));
    for (std::size_t i = 0; i < TargetNames.size(); ++i)
        EXPECT_EQ(TargetNames[i], expected[i]);
}

TEST(TargetClassification, EachClassIndexesItsName)
{
    struct Row {
        TTargetClass Class;
        std::uint8_t Index;
        const char* Name;
    };
    const Row rows[] = {
        {tcRTLReplacement, 0, "RTLReplacement"},
        {tcBlendedIA32, 1, "Blended_IA32"},
        {tcBlendedMMX, 2, "Blended_MMX"},
        {tcBlendedSSE, 3, "Blended_SSE"},
        {tcBlendedSSE2, 4, "Blended_SSE2"},
        {tcDothan, 5, "Dothan"},
        {tcYonah, 6, "Yonah"},
        {tcNorthwood, 7, "Northwood"},
        {tcPresler, 8, "Presler"},
        {tcAMD64, 9, "AMD_64"},
        {tcAMD64X2, 10, "AMD_64X2"},
    };
    // A class added to the count without a row here fails at once.
    ASSERT_EQ(std::size(rows), TargetCount);
    for (const Row& r : rows) {
        EXPECT_EQ(static_cast<std::uint8_t>(r.Class), r.Index) << r.Name;
        EXPECT_EQ(TargetNames.at(r.Class), r.Name);
    }
    // Targets 0 to 4 are the generic levels; from 5 on each stands for particular processors.
    EXPECT_EQ(FirstSpecificTarget, tcDothan);
}
