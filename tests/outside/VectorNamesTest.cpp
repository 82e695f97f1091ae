/*
 * Checks how a function's name is turned into precision, lanes, register width and needed
 * instruction sets, and how a need the processor cannot meet is reported. ArcCosName and
 * VectorName read the name, while GivenLanes starts from a lane count stated by the user. The sets
 * travel as a bit mask, which MissingSet and MissingSetText compare with a description of a
 * processor. Most of these descriptions are built here by hand, so the answers do not depend on
 * the machine that runs the tests.
 */
#include "outside/OutsideErrors.h"
#include "outside/VectorNames.h"

#include <gtest/gtest.h>

using namespace outside;

namespace {

// A scalar function is written as 1 lane, 0 bits and no set text. Its Needs may still be non-zero,
// as for Sleef_acosd1_u35purecfma.
struct TNameCase {
    const char* Symbol;
    TPrecision Precision;
    int Lanes;
    int Bits;
    const char* Isa;
    TInstructionSets Needs;
};

constexpr TInstructionSets Sse2 = SetBit(TInstructionSet::SSE2);
constexpr TInstructionSets Avx = SetBit(TInstructionSet::AVX);
// The wider sets include the AVX bit as well, so that a system without AVX state is told that AVX
// is missing, not AVX2.
constexpr TInstructionSets Avx2 = Avx | SetBit(TInstructionSet::AVX2);
constexpr TInstructionSets Avx2Fma = Avx2 | SetBit(TInstructionSet::FMA);
constexpr TInstructionSets Avx512 = Avx | SetBit(TInstructionSet::AVX512F);

// Names as libmvec.so.1, libsleef.so.3 and libm.so.6 of Debian 12 export them.
const TNameCase ArcCosNames[] = {
    {"_ZGVbN4v_acosf", TPrecision::Single, 4, 128, "SSE", Sse2},
    {"_ZGVcN8v_acosf", TPrecision::Single, 8, 256, "AVX", Avx},
    {"_ZGVdN8v_acosf", TPrecision::Single, 8, 256, "AVX2", Avx2},
    {"_ZGVeN16v_acosf", TPrecision::Single, 16, 512, "AVX-512", Avx512},
    {"_ZGVbN2v_acos", TPrecision::Double, 2, 128, "SSE", Sse2},
    {"_ZGVcN4v_acos", TPrecision::Double, 4, 256, "AVX", Avx},
    {"_ZGVdN4v_acos", TPrecision::Double, 4, 256, "AVX2", Avx2},
    {"_ZGVeN8v_acos", TPrecision::Double, 8, 512, "AVX-512", Avx512},
    {"Sleef_acosf4_u10sse4", TPrecision::Single, 4, 128, "SSE4.1", SetBit(TInstructionSet::SSE41)},
    {"Sleef_acosf4_u35sse2", TPrecision::Single, 4, 128, "SSE2", Sse2},
    {"Sleef_acosf4_u10avx2128", TPrecision::Single, 4, 128, "AVX2 (128-bit)", Avx2Fma},
    {"Sleef_acosf8_u10avx2", TPrecision::Single, 8, 256, "AVX2", Avx2Fma},
    {"Sleef_acosf8_u35fma4", TPrecision::Single, 8, 256, "FMA4", Avx | SetBit(TInstructionSet::FMA4)},
    {"Sleef_acosf16_u10avx512f", TPrecision::Single, 16, 512, "AVX-512F", Avx512},
    {"Sleef_acosf16_u35avx512fnofma", TPrecision::Single, 16, 512, "AVX-512F (no FMA)", Avx512},
    {"Sleef_acosf8_u10", TPrecision::Single, 8, 256, "AVX (dispatched)", Avx},
    {"Sleef_acosd2_u10sse2", TPrecision::Double, 2, 128, "SSE2", Sse2},
    {"Sleef_acosd4_u35avx", TPrecision::Double, 4, 256, "AVX", Avx},
    {"Sleef_acosd8_u10avx512f", TPrecision::Double, 8, 512, "AVX-512F", Avx512},
    {"Sleef_cinz_acosd8_u10avx512fnofma", TPrecision::Double, 8, 512, "AVX-512F (no FMA)", Avx512},
    {"Sleef_finz_acosf8_u35avx2", TPrecision::Single, 8, 256, "AVX2", Avx2Fma},
    // Scalar functions, of the C form.
    {"Sleef_acosf1_u10purec", TPrecision::Single, 1, 0, "", 0},
    {"Sleef_acosd1_u35purecfma", TPrecision::Double, 1, 0, "", Avx | SetBit(TInstructionSet::FMA)},
    {"Sleef_acosf_u10", TPrecision::Single, 1, 0, "", 0},
    {"Sleef_acos_u35", TPrecision::Double, 1, 0, "", 0},
    {"acosf", TPrecision::Single, 1, 0, "", 0},
    {"acos", TPrecision::Double, 1, 0, "", 0},
    {"acosl", TPrecision::Extended, 1, 0, "", 0},
    {"acosf32", TPrecision::Single, 1, 0, "", 0},
    {"acosf32x", TPrecision::Double, 1, 0, "", 0},
    {"acosf64x", TPrecision::Extended, 1, 0, "", 0},
    {"planted_acosf", TPrecision::Single, 1, 0, "", 0},
};

// Every case runs through the same lines, so the trace is what names the symbol in a failure. The
// assertion guards the dereferences that follow it.
TEST(VectorNames, ArcCosNamesGiveLanesIsaAndPrecision)
{
    for (const TNameCase& c : ArcCosNames) {
        SCOPED_TRACE(c.Symbol);
        const auto name = ArcCosName(c.Symbol);
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->Precision, c.Precision);
        EXPECT_EQ(name->Lanes, c.Lanes);
        EXPECT_EQ(name->VectorBits, c.Bits);
        EXPECT_EQ(name->IsaText, c.Isa);
        EXPECT_EQ(name->Needs, c.Needs);
    }
}

// Holding "acos" is not enough: hyperbolic, complex and 128-bit forms must all give no value. The
// masked name and the advsimd one make VectorName throw in the next test; here they have to come
// back quietly as no arccos.
TEST(VectorNames, OtherFunctionsAreNoArcCos)
{
    for (const char* symbol :
         {"_ZGVbN4v_acoshf", "_ZGVeN8v_acosh", "Sleef_acoshf8_u10avx2", "Sleef_cinz_acoshd2_u10sse4", "acosh", "acoshf",
          "cacos", "cacosf", "acosf128", "__acosf128_finite", "__acosf_finite", "_ZGVbM4v_acosf",
          "Sleef_asinf4_u10sse4", "_ZGVdN8v_asinf", "Sleef_acosf4_u10advsimd", "cos", "acos2"}) {
        SCOPED_TRACE(symbol);
        EXPECT_FALSE(ArcCosName(symbol).has_value());
    }
}

TEST(VectorNames, VectorNamesThatCannotBeCalledAreRefusedWithTheirReason)
{
    // Reason is only a fragment of the message. Three singles make 96 bits, which is no register's
    // width; 8 singles need 256 bits where sse4 has 128, and 8 doubles need 512 where avx2 has
    // 256.
    const struct {
        const char* Symbol;
        const char* Reason;
    } refused[] = {
        {"_ZGVbM4v_acosf", "masked"},
        {"_ZGVdM8v_sinf", "masked"},
        {"_ZGVbN4vv_powf", "not one vector"},
        {"_ZGVbN4l_acosf", "not one vector"},
        {"_ZGVxN4v_acosf", "'x'"},
        {"_ZGVbN3v_acosf", "3 lanes"},
        {"Sleef_acosf4_u10advsimd", "'advsimd'"},
        {"Sleef_acosf8_u10sse4", "8 lanes"},
        {"Sleef_acosd8_u10avx2", "8 lanes"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Symbol);
        try {
            (void)VectorName(c.Symbol);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const EUsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Symbol), std::string::npos) << e.what();
        }
    }
    // Neither naming: :LANES has to say it.
    EXPECT_FALSE(VectorName("my_vector_acos").has_value());
    // A plain scalar name is no vector name, though ArcCosName accepts it.
    EXPECT_FALSE(VectorName("acosf").has_value());
}

TEST(VectorNames, GivenLanesMustFillARegister)
{
    // Lanes times the size of the type gives the width: 8 * 32 = 256, 2 * 64 = 128, and 8 * 64 =
    // 512, which brings in AVX-512.
    EXPECT_EQ(GivenLanes(TPrecision::Single, 8).VectorBits, 256);
    EXPECT_EQ(GivenLanes(TPrecision::Double, 2).VectorBits, 128);
    EXPECT_EQ(GivenLanes(TPrecision::Double, 8).Needs, Avx512);
    // 3 singles are 96 bits, while 32 singles and 16 doubles are 1024, wider than any register
    // here. Extended has no vector form, and one lane is no vector.
    for (const auto& [precision, lanes] : {std::pair{TPrecision::Single, 3},
                                           {TPrecision::Single, 32},
                                           {TPrecision::Double, 16},
                                           {TPrecision::Extended, 4},
                                           {TPrecision::Single, 1}})
        EXPECT_THROW(GivenLanes(precision, lanes), EUsageError) << lanes;
}

// A processor as CPUID and XGETBV describe it.
TProcessorFeatures Features(bool avx2, bool avx512, std::uint64_t xcr0)
{
    // SSE2, SSE4.1, FMA, OSXSAVE and AVX are set in every description; only AVX2, AVX-512F and the
    // saved state in xcr0 vary. FMA4 is left unset.
    TProcessorFeatures f;
    f.Leaf1Edx = 1u << 26;
    f.Leaf1Ecx = (1u << 19) | (1u << 12) | (1u << 27) | (1u << 28);
    f.Leaf7Ebx = (avx2 ? 1u << 5 : 0) | (avx512 ? 1u << 16 : 0);
    f.Xcr0 = xcr0;
    return f;
}

TEST(VectorNames, ASetTheProcessorOrItsSystemLacksIsNamed)
{
    // XCR0 0xE7 has the x87, SSE and AVX state bits and the three of AVX-512; 0x7 lacks those
    // three, and 0x3 lacks AVX too.
    const TProcessorFeatures full = Features(true, true, 0xE7);
    EXPECT_EQ(MissingSetText(Avx512, full), "");
    EXPECT_EQ(MissingSetText(Avx2Fma, full), "");

    // An AVX2 processor without AVX-512: named as the processor's lack.
    const TProcessorFeatures noAvx512 = Features(true, false, 0x7);
    // The CPUID bit is missing as well as the saved state, and the processor's lack is the one to
    // be reported.
    EXPECT_EQ(MissingSet(Avx512, noAvx512), TInstructionSet::AVX512F);
    EXPECT_EQ(MissingSetText(Avx512, noAvx512), "it needs AVX-512F, which this processor does not have");
    EXPECT_EQ(MissingSetText(Avx2, noAvx512), "");

    // AVX-512 in CPUID but its registers not saved by the system.
    EXPECT_EQ(MissingSetText(Avx512, Features(true, true, 0x7)),
              "it needs AVX-512F, whose registers the operating system does not save (XCR0 0x7)");
    // No AVX state at all: AVX itself is the set missing.
    EXPECT_EQ(MissingSet(Avx2, Features(true, true, 0x3)), TInstructionSet::AVX);
    // FMA4 is AMD's alone.
    EXPECT_EQ(MissingSet(Avx | SetBit(TInstructionSet::FMA4), full), TInstructionSet::FMA4);
    // A description with no bit set lacks even SSE2, which shows that the answer comes from the
    // description passed in and not from the machine.
    EXPECT_EQ(MissingSet(Sse2, TProcessorFeatures{}), TInstructionSet::SSE2);
}

TEST(VectorNames, ThisProcessorRunsTheBaseline)
{
    // Every x86-64 processor has SSE2.
    EXPECT_FALSE(MissingSet(Sse2, ThisProcessor()).has_value());
}

}  // namespace
