/*
 * Checks the short texts about the build and the processor's features. The compiler texts are
 * compared with the compiler's own macros or a fixed string. The feature text is tested twice per
 * case, from a TCpuInfo passed in and from the global CpuInfo.
 */
#include "tests/sysinfo/SysinfoTesting.h"

#include <cctype>
#include <stdexcept>

namespace {
class EnvironmentTexts : public SysinfoTest {};
}  // namespace

TEST_F(EnvironmentTexts, CompilerIdIsOneWordWithTheVersion)
{
    const std::string id = GetCompilerIdText();
    ASSERT_FALSE(id.empty());
    // isspace is undefined for negative values, hence the cast to unsigned char.
    for (char c : id)
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(c))) << id;
#if defined(__GNUC__) && !defined(__clang__)
    // Clang defines __GNUC__ as well, so it is excluded above.
    EXPECT_EQ(id, "GCC" + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
                      std::to_string(__GNUC_PATCHLEVEL__));
#endif
}

TEST_F(EnvironmentTexts, CompilerSettings) { EXPECT_EQ(GetCompilerSettingsText(), "R- Q- O+"); }

TEST_F(EnvironmentTexts, CpuFeatureText)
{
    struct Case {
        TCpuVendor Vendor;
        TCpuFeatureSet Features;
        const char* Text;
    };
    // The order of the text is fixed, whatever order the set is written in, and only MMX and SSE
    // to SSE3 appear. Other features are left out, so a processor with none of these four shows
    // just its vendor.
    const Case cases[] = {
        {cvIntel, {cfMMX, cfSSE, cfSSE2, cfSSE3}, "Intel MMX SSE SSE2 SSE3"},
        {cvIntel, {cfSSE3, cfSSE2, cfSSE, cfMMX}, "Intel MMX SSE SSE2 SSE3"},
        {cvIntel, {cfMMX, cfSSE, cfSSE2}, "Intel MMX SSE SSE2"},
        {cvUnknown, {}, "Unknown"},
        {cvAMD, {cfSSE2}, "AMD SSE2"},
        {cvCentaur, {cfFPU, cfMMX, cf3DNow}, "Centaur (VIA) MMX"},
        {cvNSC,
         {cfFPU, cfTSC, cfCX8, cfSEP, cfCMOV, cfFXSR, cfMONITOR, cfCMPXCHG16B, cfLM, cfMmxExt, cf3DNowExt, cf3DNow},
         "National Semiconductor"},
        {cvSiS, {cfSSE3}, "SiS SSE3"},
    };
    for (const Case& c : cases) {
        const TCpuInfo info{.VendorIndex = c.Vendor, .Features = c.Features};
        EXPECT_EQ(CpuFeatureText(info), c.Text);
        // Must be assigned before GetCpuFeatureText, which takes no argument and reads this
        // global.
        CpuInfo = info;
        EXPECT_EQ(GetCpuFeatureText(), c.Text);
    }
}

TEST_F(EnvironmentTexts, AVendorOutsideTheTableIsAnError)
{
    const TCpuInfo info{.VendorIndex = static_cast<TCpuVendor>(11), .Features = {}};
    EXPECT_THROW(CpuFeatureText(info), std::out_of_range);
}
