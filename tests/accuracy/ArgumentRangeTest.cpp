// Ranges of bit patterns: what --range reads and refuses, the Extended
// patterns that are no value, slices that tile a range, and the exhaustive
// check of a Double range against a plain MPFR loop over it.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/ArgumentRange.h"
#include "accuracy/SampleCheck.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace accuracy;

// Runs each text through Parse at its precision. A refusal must leave the optional empty and name
// its reason; an accepted text must give the exact number of arguments.
TEST(ArgumentRange, ReadsAndRefuses)
{
    struct TCase {
        const char* Text;
        TPrecision Precision;
        std::uint64_t Arguments;  // 0: refused, with this in the message
        const char* Error;
    };
    // Both ends belong to the range: F000 to FFFF in the last digits is 0x1000 = 4096 patterns,
    // and BFEFFFFFFFFFF000 up to -1 itself is 4096 + 1. Valid ends are not enough: 3F000000 (0.5)
    // to 80000000 (-0) passes 3F800001, the first float above 1, and that pattern is the one the
    // message must name.
    const TCase cases[] = {
        {"3FEFFFFFFFFFF000:3FEFFFFFFFFFFFFF", TPrecision::Double, 4096, ""},
        {"0x3FF0000000000000:0X3FF0000000000000", TPrecision::Double, 1, ""},
        {"BFEFFFFFFFFFF000:BFF0000000000000", TPrecision::Double, 4097, ""},
        {"3f000000:3f800000", TPrecision::Single, 0x800001, ""},
        {"3FFEFFFFFFFFFFFF0000:3FFEFFFFFFFFFFFFFFFF", TPrecision::Extended, 65536, ""},
        {"3FEFFFFFFFFFFFFF:3FEFFFFFFFFFF000", TPrecision::Double, 0, "FROM is above TO"},
        {"3FEFFFFFFFFFF000", TPrecision::Double, 0, "is not FROM:TO"},
        {"3FEFFFFFFFFFF00:3FEFFFFFFFFFFFFF", TPrecision::Double, 0, "16 hex digits"},
        {"3FEFFFFFFFFFF00G:3FEFFFFFFFFFFFFF", TPrecision::Double, 0, "is not FROM:TO"},
        {"3F800000:3F800001", TPrecision::Single, 0, "3F800001 is no argument in [-1, 1]"},
        {"7FC00000:7FC00001", TPrecision::Single, 0, "7FC00000 is no argument"},
        {"3F000000:80000000", TPrecision::Single, 0, "3F800001 is no argument"},
        {"BF000000:BF800001", TPrecision::Single, 0, "BF800001 is no argument"},
        {"0000000000000000:3FF0000000000000", TPrecision::Double, 0, "more than 2^48"},
        {"00000000000000000000:00007FFFFFFFFFFFFFFF", TPrecision::Extended, 0, "more than 2^48"},
        {"3FFF0000000000000000:3FFF7FFFFFFFFFFFFFFF", TPrecision::Extended, 0, "no extended value"},
    };
    for (const TCase& c : cases) {
        std::string error;
        const std::optional<TArgumentRange> range = TArgumentRange::Parse(c.Text, c.Precision, error);
        if (c.Arguments == 0) {
            EXPECT_FALSE(range) << c.Text;
            // Only a part of the message is looked for, so the wording around it can change
            // without breaking the test.
            EXPECT_NE(error.find(c.Error), std::string::npos) << c.Text << ": " << error;
        } else {
            ASSERT_TRUE(range) << c.Text << ": " << error;
            EXPECT_EQ(range->Arguments(), c.Arguments) << c.Text;
        }
    }
}

TEST(ArgumentRange, ExtendedSkipsWhatIsNoValue)
{
    // The last 16 values below 1, then the unnormals of 1's exponent, then 1.
    std::string error;
    const auto range = TArgumentRange::Parse("3FFEFFFFFFFFFFFFFFF0:3FFF8000000000000000", TPrecision::Extended, error);
    ASSERT_TRUE(range) << error;
    // 16 values from ...FFF0 to ...FFFF below 1, and 1 itself; the patterns between them do not
    // count as arguments.
    ASSERT_EQ(range->Arguments(), 17u);
    // The unnormals run from 3FFF0000000000000000 to 3FFF7FFFFFFFFFFFFFFF, which is 2^63 patterns.
    EXPECT_EQ(static_cast<std::uint64_t>(range->Skipped()), std::uint64_t(1) << 63);
    // PatternAt counts values, not patterns: from index 15 to 16 it must leap over the 2^63
    // unnormals.
    EXPECT_EQ(ArgumentOfPattern<long double>(range->PatternAt(15)), std::nextafter(1.0L, 0.0L));
    EXPECT_EQ(ArgumentOfPattern<long double>(range->PatternAt(16)), 1.0L);
    EXPECT_EQ(ArgumentOfPattern<long double>(range->PatternAt(0)), 1.0L - 16 * 0x1p-64L);
    // Denormals have the integer bit clear: the smallest normal follows the
    // largest denormal.
    const auto low = TArgumentRange::Parse("00007FFFFFFFFFFFFFFF:00018000000000000000", TPrecision::Extended, error);
    ASSERT_TRUE(low) << error;
    // Also left out are the patterns from 00008000000000000000 to 0000FFFFFFFFFFFFFFFF, with
    // exponent 0 but the integer bit set, so just the two ends remain.
    ASSERT_EQ(low->Arguments(), 2u);
    EXPECT_EQ(ArgumentOfPattern<long double>(low->PatternAt(1)), std::ldexp(1.0L, -16382));
    EXPECT_EQ(ArgumentOfPattern<long double>(low->PatternAt(0)), std::ldexp(1.0L, -16382) - 0x1p-16445L);
}

// Walks the slices 1 to n in order and asks each to start where the one before ended, which
// excludes both gaps and overlaps.
TEST(ArgumentRange, SlicesTileTheRange)
{
    // Counts smaller than n make some slices empty. 2130706434 is 2 * 0x3F800001, the number of
    // Single patterns in [-1, 1] with both zeros.
    for (const std::uint64_t count : {0ull, 1ull, 7ull, 4096ull, 2130706434ull, (1ull << 48) + 3})
        for (const std::uint64_t n : {1ull, 3ull, 4ull, 64ull}) {
            std::uint64_t next = 0;
            for (std::uint64_t k = 1; k <= n; ++k) {
                const TIndexSpan part = SliceOf(count, {k, n});
                EXPECT_EQ(part.First, next) << count << " " << k << "/" << n;
                // Keeps the slices even: 7 arguments in 3 slices may put at most 3 in one.
                EXPECT_LE(part.Count, count / n + 1);
                next = part.First + part.Count;
            }
            // Without this, slices that stop short of the range's end would still pass the checks
            // above.
            EXPECT_EQ(next, count);
        }
    EXPECT_TRUE(ParseSlice("3/64"));
    for (const char* bad : {"0/4", "5/4", "1/0", "1", "/4", "1/4x", "01/4", "-1/4", "1/1000001"})
        EXPECT_FALSE(ParseSlice(bad)) << bad;
}

// The figures of a Double row over the patterns [from, from + count), by a
// loop of MPFR's own, its order the patterns'.
struct TBrute {
    // Below every possible error, so that the first argument is recorded even if its error is 0.
    long double MaxUlps = -1;
    double Argument = 0;
    std::uint64_t Misrounded = 0;
};

// Needs arguments in [-1, 1) only: at 1 the exact arccos is 0, which has no exponent to take an
// ulp from. The range must also stay within one sign, as patterns are stepped by adding to the
// integer.
TBrute BruteForce(const TRoutineCall<double>& routine, std::uint64_t from, std::uint64_t count)
{
    TBrute brute;
    mpfr_t x, exact, error;
    mpfr_inits2(256, x, exact, error, static_cast<mpfr_ptr>(nullptr));
    for (std::uint64_t i = 0; i < count; ++i) {
        const double argument = std::bit_cast<double>(from + i);
        const auto stored = static_cast<double>(routine(argument));
        mpfr_set_d(x, argument, MPFR_RNDN);
        mpfr_acos(exact, x, MPFR_RNDN);
        brute.Misrounded += stored != mpfr_get_d(exact, MPFR_RNDN) ? 1 : 0;
        // ulp(exact) = 2^(e - 53) for exact in [2^(e-1), 2^e).
        mpfr_sub_d(error, exact, stored, MPFR_RNDN);
        mpfr_abs(error, error, MPFR_RNDN);
        // Multiplying by 2^(53 - e) turns the error into ulps. For 1 - 2^-53 arccos is just above
        // 2^-26, so e = -25 and the factor is 2^78; for -0.5 it is 2.09..., so e = 2 and the
        // factor is 2^51.
        mpfr_mul_2si(error, error, 53 - mpfr_get_exp(exact), MPFR_RNDN);
        const long double ulps = mpfr_get_ld(error, MPFR_RNDN);
        // Strictly greater, so among equal errors the first in pattern order keeps its argument.
        // The test compares that argument too, so >= here would break it on ties.
        if (ulps > brute.MaxUlps) {
            brute.MaxUlps = ulps;
            brute.Argument = argument;
        }
    }
    mpfr_clears(x, exact, error, static_cast<mpfr_ptr>(nullptr));
    return brute;
}

TEST(ArgumentRange, DoubleRangeEqualsAPlainMpfrLoop)
{
    // Near 1, where the routines that cancel lose most; and a stretch of
    // negatives around -0.5.
    for (const char* text : {"3FEFFFFFFFFFF000:3FEFFFFFFFFFFFFF", "BFDFFFFFFFFFFE00:BFE00000000001FF"}) {
        std::string error;
        const auto range = TArgumentRange::Parse(text, TPrecision::Double, error);
        ASSERT_TRUE(range) << error;
        const std::vector<TAccuracyRoutine<double>> routines = AccuracyRoutines<double>();
        // Keeps the loop over the routines from passing on an empty list.
        ASSERT_GE(routines.size(), 4u);
        // Both ways of getting the reference must end in the same figures, so each is held to the
        // same loop.
        for (const TReferenceWay way : {TReferenceWay::Mpfr, TReferenceWay::Fast}) {
            const std::vector<TAccuracyRow> rows = CheckRange<double>(routines, *range, {0, range->Arguments()}, "m",
                                                                      TRunControl{}, TRounding::Nearest, way);
            ASSERT_EQ(rows.size(), routines.size());
            for (std::size_t k = 0; k < routines.size(); ++k) {
                const TBrute brute =
                    BruteForce(routines[k].Routine, static_cast<std::uint64_t>(range->From()), range->Arguments());
                SCOPED_TRACE(std::string(text) + " " + routines[k].Name);
                EXPECT_EQ(rows[k].Arguments, range->Arguments());
                // Equality without a tolerance: the maximum must be the same long double as the
                // one rounded from the 256-bit error.
                EXPECT_EQ(rows[k].MaxStoredUlps, brute.MaxUlps);
                EXPECT_EQ(rows[k].MaxStoredArgument, brute.Argument);
                EXPECT_EQ(rows[k].NotCorrectlyRounded, brute.Misrounded);
                // A range is checked as one class, and as its arguments are all visited no search
                // for worse ones follows.
                ASSERT_EQ(rows[k].Classes.size(), 1u);
                EXPECT_EQ(rows[k].Classes[0].Class, TArgumentClass::Range);
                EXPECT_FALSE(rows[k].Search.Ran);
            }
        }
    }
}

// Follows a slice through the whole run to its row: the number of arguments, the figures and the
// patterns named in the method text.
TEST(ArgumentRange, RunTakesTheSliceOfTheRange)
{
    std::string error;
    TAccuracyOptions options;
    options.Precisions = TPrecisionSet::Only(TPrecision::Double);
    options.Range = TArgumentRange::Parse("3FEFFFFFFFFFF000:3FEFFFFFFFFFFFFF", TPrecision::Double, error);
    // 4096 / 3 leaves a remainder: slice 1 holds indices 0 to 1364, and slice 2 the next 1365,
    // from 1365 to 2729. Added to ...F000 these are the patterns ...F555 and ...FAA9 expected
    // below.
    options.Slice = {2, 3};
    options.Keep = [](const std::string& name) { return name == "ArcCos_HRB_IA32_1"; };
    const std::vector<TAccuracyRow> rows = RunAccuracy(options, {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Arguments, 1365u);
    // The same Keep picks the routine here, so the loop measures the one the row is about.
    const TBrute brute =
        BruteForce(AccuracyRoutines<double>(options.Keep).at(0).Routine, 0x3FEFFFFFFFFFF000ull + 1365, 1365);
    EXPECT_EQ(rows[0].MaxStoredUlps, brute.MaxUlps);
    EXPECT_EQ(rows[0].MaxStoredArgument, brute.Argument);
    EXPECT_EQ(rows[0].NotCorrectlyRounded, brute.Misrounded);
    EXPECT_NE(rows[0].Method.find("slice 2/3: 1365 arguments, 3FEFFFFFFFFFF555 to 3FEFFFFFFFFFFAA9"), std::string::npos)
        << rows[0].Method;

    // Single: the slice's indices of the range's.
    options.Precisions = TPrecisionSet::Only(TPrecision::Single);
    options.Range = TArgumentRange::Parse("BF000000:BF0000FF", TPrecision::Single, error);
    options.Slice = {4, 4};
    const TSingleRange single = SingleRangeOf(options);
    // Single indices put the negatives after the SinglePositiveCount positives, by magnitude:
    // BF000000 without its sign is 3F000000. The range has 256 patterns, so slice 4 of 4 skips 3 *
    // 64 = 192 and takes the last 64.
    EXPECT_EQ(single.First, SinglePositiveCount + 0x3F000000u + 192);
    EXPECT_EQ(single.Count, 64u);
}

}  // namespace
