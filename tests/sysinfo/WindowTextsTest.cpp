/*
 * Checks the texts that label the main window and the log files: the caption, the target suffix
 * and the three file names. The suffix and the file names come in two forms, one given its inputs
 * and one without arguments that reads the process-wide CpuInfo and TargetIndex; the main window's
 * caption reads those globals too. A test that goes through the globals must therefore fill
 * CpuInfo first and then call ClassifyTarget, which picks the target from it, or set both by hand.
 * The fixture clears both around each test.
 */
#include "sysinfo/WindowTexts.h"
#include "tests/cpu/CpuidTables.h"
#include "tests/sysinfo/SysinfoTesting.h"

#include <stdexcept>

namespace {

class WindowTexts : public SysinfoTest {};

// The feature set stays empty, so a suffix built from this record can rest only on the target,
// vendor, family and model.
TCpuInfo Processor(TCpuVendor vendor, std::uint8_t family, std::uint8_t model)
{
    return TCpuInfo{.VendorIndex = vendor, .EffectiveFamily = family, .EffectiveModel = model, .Features = {}};
}

}  // namespace

TEST_F(WindowTexts, Caption)
{
    EXPECT_EQ(
        MakeCaption("ArcCos Validation and Benchmark", "GCC12.2.0", "R- Q- O+", "Blended_SSE2", "Intel MMX SSE SSE2"),
        "ArcCos Validation and Benchmark   (GCC12.2.0 with R- Q- O+) (Blended_SSE2 : Intel MMX SSE SSE2)");
    // The punctuation is fixed: empty parts leave their brackets, blanks and colon standing.
    EXPECT_EQ(MakeCaption("", "", "", "", ""), "   ( with ) ( : )");
}

TEST_F(WindowTexts, MainWindowCaptionFromTheEnvironment)
{
    // FPU and CMOV are in the set but do not show in the caption, which lists only MMX, SSE and
    // SSE2 after the vendor.
    CpuInfo = TCpuInfo{.VendorIndex = cvIntel,
                       .EffectiveFamily = 6,
                       .EffectiveModel = 15,
                       .Features = {cfFPU, cfCMOV, cfMMX, cfSSE, cfSSE2}};
    ClassifyTarget();
    // The compiler's text is asked for and not spelled out, so the expectation holds whichever
    // compiler builds the test.
    EXPECT_EQ(MakeMainWindowCaption("ArcCos"),
              "ArcCos   (" + GetCompilerIdText() + " with R- Q- O+) (Blended_SSE2 : Intel MMX SSE SSE2)");
}

TEST_F(WindowTexts, TargetSuffix)
{
    struct Case {
        std::uint8_t Target;
        TCpuInfo Info;
        const char* Suffix;
    };
    // Targets 0 to 4 are generic classes and get vendor, family and model appended: target 4 with
    // Intel, 6 and 15 gives "Blended_SSE2_Intel_F6_M15". Targets 5 to 10 name a processor and
    // stand bare, whatever the record says. Family and model are 8-bit values that must print as
    // numbers and not as characters, up to 255.
    const Case cases[] = {
        {0, Processor(cvUnknown, 0, 0), "RTLReplacement_Unknown_F0_M0"},
        {1, Processor(cvIntel, 6, 1), "Blended_IA32_Intel_F6_M1"},
        {2, Processor(cvCentaur, 6, 9), "Blended_MMX_Centaur (VIA)_F6_M9"},
        {3, Processor(cvIntel, 6, 7), "Blended_SSE_Intel_F6_M7"},
        {4, Processor(cvIntel, 6, 15), "Blended_SSE2_Intel_F6_M15"},
        {4, Processor(cvAMD, 25, 1), "Blended_SSE2_AMD_F25_M1"},
        {4, Processor(cvNSC, 255, 255), "Blended_SSE2_National Semiconductor_F255_M255"},
        {5, Processor(cvIntel, 6, 13), "Dothan"},
        {6, Processor(cvIntel, 6, 14), "Yonah"},
        {7, Processor(cvIntel, 15, 2), "Northwood"},
        {8, Processor(cvIntel, 15, 6), "Presler"},
        {9, Processor(cvAMD, 15, 4), "AMD_64"},
        {10, Processor(cvAMD, 15, 43), "AMD_64X2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeTargetSuffix(c.Target, c.Info), c.Suffix);
        // The form without arguments must give the same suffix once the globals hold the same
        // values.
        CpuInfo = c.Info;
        TargetIndex = c.Target;
        EXPECT_EQ(MakeTargetSuffix(), c.Suffix);
    }
}

TEST_F(WindowTexts, IndexesOutsideTheTablesAreErrors)
{
    // 11 is the first index past the last target, 10. The next check does the same for the vendor,
    // with a valid target so that only the vendor can be the cause.
    EXPECT_THROW(MakeTargetSuffix(11, Processor(cvIntel, 6, 15)), std::out_of_range);
    EXPECT_THROW(MakeTargetSuffix(4, Processor(static_cast<TCpuVendor>(11), 6, 15)), std::out_of_range);
    TargetIndex = 200;
    EXPECT_THROW(MakeMainWindowCaption("ArcCos"), std::out_of_range);
}

TEST_F(WindowTexts, FileNames)
{
    struct Case {
        const char* Version;
        const char* Suffix;
        const char* Validation;
        const char* Benchmark;
        const char* Results;
    };
    // The suffix goes into the name unchanged, blanks and brackets included, as the Centaur case
    // shows.
    const Case cases[] = {
        {"1.7.1", "Blended_SSE2_Intel_F6_M15", "ArcCos_1.7.1_Validation_Blended_SSE2_Intel_F6_M15.txt",
         "ArcCos_1.7.1_Benchmark_Blended_SSE2_Intel_F6_M15.txt", "ArcCos_1.7.1_Results_Blended_SSE2_Intel_F6_M15.txt"},
        {"1.7.1", "Blended_MMX_Centaur (VIA)_F6_M9", "ArcCos_1.7.1_Validation_Blended_MMX_Centaur (VIA)_F6_M9.txt",
         "ArcCos_1.7.1_Benchmark_Blended_MMX_Centaur (VIA)_F6_M9.txt",
         "ArcCos_1.7.1_Results_Blended_MMX_Centaur (VIA)_F6_M9.txt"},
        {"1.7.1", "Dothan", "ArcCos_1.7.1_Validation_Dothan.txt", "ArcCos_1.7.1_Benchmark_Dothan.txt",
         "ArcCos_1.7.1_Results_Dothan.txt"},
        {"0.0.0", "RTLReplacement_Unknown_F0_M0", "ArcCos_0.0.0_Validation_RTLReplacement_Unknown_F0_M0.txt",
         "ArcCos_0.0.0_Benchmark_RTLReplacement_Unknown_F0_M0.txt",
         "ArcCos_0.0.0_Results_RTLReplacement_Unknown_F0_M0.txt"},
    };
    for (const Case& c : cases) {
        const TLogFileNames names = MakeLogFileNames(c.Version, c.Suffix);
        EXPECT_EQ(names.ValidationFileName, c.Validation);
        EXPECT_EQ(names.BenchmarkFileName, c.Benchmark);
        EXPECT_EQ(names.ResultsFileName, c.Results);
    }
}

TEST_F(WindowTexts, FileNamesOfThisProgramOnAProcessorWithoutCpuid)
{
    // No CPUID, an x87 unit: the generic lowest class of an unknown vendor.
    cpuprobes::SetCpuidPresence([] { return false; });
    // Both probes are replaced before FillCpuInfo runs, so the outcome does not depend on the
    // processor running the test.
    cpuprobes::SetX87Presence([] { return true; });
    FillCpuInfo();
    ClassifyTarget();
    const std::string version = GetProgramVersionText();
    const TLogFileNames names = MakeLogFileNames();
    EXPECT_EQ(names.BenchmarkFileName, "ArcCos_" + version + "_Benchmark_RTLReplacement_Unknown_F0_M0.txt");
    EXPECT_EQ(names.ValidationFileName, "ArcCos_" + version + "_Validation_RTLReplacement_Unknown_F0_M0.txt");
    EXPECT_EQ(names.ResultsFileName, "ArcCos_" + version + "_Results_RTLReplacement_Unknown_F0_M0.txt");
    // No folder: each run writes where it was started.
    EXPECT_EQ(names.BenchmarkFileName.find('/'), std::string::npos);
}

TEST_F(WindowTexts, RecordedNorthwoodGetsItsBareTargetName)
{
    // From here FillCpuInfo sees the recorded processor, so the whole path from CPUID to suffix
    // runs the same on any machine.
    cputables::TRecordedCpu cpu(cputables::Pentium4Northwood());
    FillCpuInfo();
    ClassifyTarget();
    EXPECT_EQ(MakeTargetSuffix(), "Northwood");
    EXPECT_EQ(MakeMainWindowCaption("X"),
              "X   (" + GetCompilerIdText() + " with R- Q- O+) (Northwood : Intel MMX SSE SSE2)");
}
