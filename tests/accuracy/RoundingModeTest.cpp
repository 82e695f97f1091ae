// The accuracy check in each rounding mode: the exhaustive Single check's
// rows over slices are those of a brute force that sets the mode with
// fesetround and rounds everything with MPFR; the program's control word
// and MXCSR are back after each mode; the mode list's words and errors.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/ExactMeasure.h"
#include "accuracy/Rounding.h"
#include "accuracy/SingleCheck.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace accuracy;

std::uint32_t Mxcsr()
{
    std::uint32_t value;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}

std::uint64_t IndexOf(float x)
{
    const auto bits = std::bit_cast<std::uint32_t>(x);
    return bits < 0x80000000u ? bits : SinglePositiveCount + (bits - 0x80000000u);
}

struct TBrute {
    std::uint64_t NotCorrectlyRounded = 0;
    std::uint64_t WrongSide = 0;
    long double MaxStoredUlps = -1;
    long double MaxUnroundedUlps = -1;
};

// |value - exact| in ulps of p bits of the exact value's binade.
long double Ulps(mpfr_srcptr exact, long double value, int p, long smallest)
{
    if (std::isnan(value))
        return std::numeric_limits<long double>::infinity();
    mpfr_t d;
    mpfr_init2(d, 512);
    const long exponent = mpfr_zero_p(exact) ? smallest : std::max(mpfr_get_exp(exact) - p, smallest);
    mpfr_set_ld(d, value, MPFR_RNDN);
    mpfr_sub(d, d, exact, MPFR_RNDN);
    mpfr_abs(d, d, MPFR_RNDN);
    mpfr_mul_2si(d, d, -exponent, MPFR_RNDN);
    const long double ulps = mpfr_get_ld(d, MPFR_RNDN);
    mpfr_clear(d);
    return ulps;
}

// Each float of the range: the routine called after fesetround, what a
// caller in the mode stores (MPFR rounding the returned value in the mode),
// arccos at 256 bits and rounded in the mode by MPFR, the side by MPFR's
// comparison.
TBrute BruteForce(const TAccuracyRoutine<float>& routine, TSingleRange range, const TRoundingEntry& mode)
{
    TBrute row;
    mpfr_t argument, exact, correct, stored;
    mpfr_init2(argument, 24);
    mpfr_init2(exact, 256);
    mpfr_init2(correct, 24);
    mpfr_init2(stored, 24);
    for (std::uint64_t i = range.First; i < range.First + range.Count; ++i) {
        const float x = SingleArgument(i);
        std::fesetround(mode.Fenv);
        const long double y = routine.Routine(x);
        std::fesetround(FE_TONEAREST);
        mpfr_set_flt(argument, x, MPFR_RNDN);
        mpfr_acos(exact, argument, MPFR_RNDN);
        mpfr_acos(correct, argument, mode.Mpfr);
        mpfr_set_ld(stored, y, mode.Mpfr);
        const float s = mpfr_get_flt(stored, MPFR_RNDN);
        row.NotCorrectlyRounded += s == mpfr_get_flt(correct, MPFR_RNDN) ? 0 : 1;
        const int side = mpfr_cmp(stored, exact);
        row.WrongSide += (mode.Mpfr == MPFR_RNDU ? side < 0 : mode.Mpfr != MPFR_RNDN && side > 0) ? 1 : 0;
        row.MaxStoredUlps = std::max(row.MaxStoredUlps, Ulps(exact, s, 24, -149));
        row.MaxUnroundedUlps = std::max(row.MaxUnroundedUlps, Ulps(exact, y, 64, -16445));
    }
    mpfr_clears(argument, exact, correct, stored, static_cast<mpfr_ptr>(nullptr));
    return row;
}

// Near sqrt(1/2), near 1 and -1 (where the cancellation of HRB and PLW
// misrounds in every mode), across +0 and -0, and at the ends of the order.
const TSingleRange Slices[] = {
    {IndexOf(0x1.6a09e6p-1f) - 2000, 4000}, {IndexOf(1 - 0x1p-16f) - 2000, 4000},
    {IndexOf(-(1 - 0x1p-8f)) - 2000, 4000}, {SinglePositiveCount - 2000, 4000},
    {SingleArgumentCount - 2000, 2000},
};

TEST(RoundingMode, BuiltInsOverSingleSlicesAreTheBruteForceInEachMode)
{
    const std::vector<TAccuracyRoutine<float>> routines = AccuracyRoutines<float>();
    for (const TRoundingEntry& mode : RoundingTable) {
        SCOPED_TRACE(mode.Name);
        for (const TSingleRange& range : Slices) {
            SCOPED_TRACE(range.First);
            const std::vector<TAccuracyRow> rows = CheckSingle(routines, range, TRunControl{}, TSingleBookkeeping::Fast,
                                                               TSingleProfile::Kept, mode.Rounding);
            ASSERT_EQ(rows.size(), routines.size());
            for (std::size_t k = 0; k < routines.size(); ++k) {
                SCOPED_TRACE(routines[k].Name);
                const TBrute expected = BruteForce(routines[k], range, mode);
                EXPECT_EQ(rows[k].Rounding, mode.Rounding);
                EXPECT_EQ(rows[k].NotCorrectlyRounded, expected.NotCorrectlyRounded);
                EXPECT_EQ(rows[k].WrongSide, expected.WrongSide);
                EXPECT_EQ(rows[k].MaxStoredUlps, expected.MaxStoredUlps);
                EXPECT_EQ(rows[k].MaxUnroundedUlps, expected.MaxUnroundedUlps);
            }
        }
    }
}

// The x87 sequences round the stored result in the mode, so the directed
// modes differ from nearest where the sequence's own error is small: the
// slices must show a difference, or the mode never reached the routine.
TEST(RoundingMode, DirectedModesChangeTheBuiltInsResults)
{
    const std::vector<TAccuracyRoutine<float>> routines = AccuracyRoutines<float>();
    const TSingleRange range = Slices[0];
    const TAccuracyRow nearest = CheckSingle(routines, range, TRunControl{}).at(0);
    EXPECT_EQ(nearest.NotCorrectlyRounded, 0u);
    EXPECT_LE(nearest.MaxStoredUlps, 0.5L);
    for (const TRounding rounding : {TRounding::Down, TRounding::Up, TRounding::Zero}) {
        const TAccuracyRow row =
            CheckSingle(routines, range, TRunControl{}, TSingleBookkeeping::Fast, TSingleProfile::Kept, rounding).at(0);
        SCOPED_TRACE(RoundingName(rounding));
        // Correctly rounded in the direction: below 1 ulp, above 1/2.
        EXPECT_EQ(row.NotCorrectlyRounded, 0u);
        EXPECT_GT(row.MaxStoredUlps, 0.5L);
        EXPECT_LT(row.MaxStoredUlps, 1.0L);
    }
}

// After each mode's check, and after a routine's fault in a mode, the
// program's control word and MXCSR are in force again.
long double FaultAtHalf(float x)
{
    if (x == 0.5f) {
        volatile long double zero = 0;
        return 1 / zero;
    }
    return CorrectlyRoundedArcCos(x);
}

TEST(RoundingMode, ControlWordAndMxcsrAreTheProgramsAfterEachMode)
{
    const std::uint32_t mxcsr = Mxcsr();
    TAccuracyOptions options;
    options.Precisions = TPrecisionSet::Only(TPrecision::Single);
    options.SingleRange = {IndexOf(0.5f) - 300, 600};
    for (const TRoundingEntry& mode : RoundingTable) {
        SCOPED_TRACE(mode.Name);
        options.Roundings = {mode.Rounding};
        const std::vector<TAccuracyRow> rows = RunAccuracy(options, {});
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(platform::Get8087CW() & platform::FpuControlWordMask, platform::DefaultFpuControlWord);
        EXPECT_EQ(Mxcsr() & platform::MxcsrControlMask, mxcsr & platform::MxcsrControlMask);
        const std::vector<TAccuracyRoutine<float>> faulty = {{"faulty", FaultAtHalf}};
        EXPECT_THROW(CheckSingle(faulty, options.SingleRange, TRunControl{}, TSingleBookkeeping::Fast,
                                 TSingleProfile::Kept, mode.Rounding),
                     platform::EMathError);
        EXPECT_EQ(platform::Get8087CW() & platform::FpuControlWordMask, platform::DefaultFpuControlWord);
        EXPECT_EQ(Mxcsr() & platform::MxcsrControlMask, mxcsr & platform::MxcsrControlMask);
    }
}

TEST(RoundingMode, ModeListsAndTheirErrors)
{
    struct TCase {
        const char* Text;
        TRoundings Expected;
    };
    const TCase valid[] = {
        {"nearest", {TRounding::Nearest}},
        {"up", {TRounding::Up}},
        {"UP", {TRounding::Up}},
        {"Zero,Down", {TRounding::Down, TRounding::Zero}},
        {"zero,down", {TRounding::Down, TRounding::Zero}},
        {"up,up", {TRounding::Up}},
        {"all", {TRounding::Nearest, TRounding::Down, TRounding::Up, TRounding::Zero}},
        {"down,all", {TRounding::Nearest, TRounding::Down, TRounding::Up, TRounding::Zero}},
    };
    for (const TCase& c : valid) {
        std::string error;
        const std::optional<TRoundings> parsed = ParseRoundings(c.Text, error);
        ASSERT_TRUE(parsed) << c.Text << ": " << error;
        EXPECT_EQ(*parsed, c.Expected) << c.Text;
    }
    const std::pair<const char*, const char*> invalid[] = {
        {"", "\"\" has an empty rounding mode"},
        {"nearest,", "\"nearest,\" has an empty rounding mode"},
        {"Upward", "\"Upward\" is not a rounding mode"},
        {"down,Sideways", "\"Sideways\" is not a rounding mode"},
        {"to-nearest", "\"to-nearest\" is not a rounding mode"},
    };
    for (const auto& [text, message] : invalid) {
        std::string error;
        EXPECT_FALSE(ParseRoundings(text, error)) << text;
        EXPECT_EQ(error, message);
    }
}

}  // namespace
