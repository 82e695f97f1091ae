/*
 * Checks the small pieces that the validation passes rest on: the multiples of pi, the steps and
 * tolerances, the x87 cosine, the error tally and the report line. Constants are compared by their
 * bits with values obtained another way, from MPFR, strtold or the x87 unit, so a slip in the last
 * place shows. The tally and the report line are driven by tables of chosen errors and verdicts.
 * The tests share no state and can run in any order.
 */
#include "X87Bits.h"
#include "platform/NumberFormat.h"
#include "validation/ErrorTally.h"
#include "validation/ValidationReportLine.h"
#include "validation/ValidationValues.h"
#include "validation/X87Cosine.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace validation;
using testbits::Bits;

// Each multiple of pi is pi times its fraction rounded to nearest in its
// precision, as MPFR computes it: pi to 256 bits times the fraction (an
// error far below the half ulp at 64 bits, and none of these lies near a
// tie), then rounded once to the literal's precision.
TEST(ValidationValues, MultiplesOfPiAreMpfrsPiRoundedToTheirPrecision)
{
    // The value is held as long double whatever its precision; widening a float or double is
    // exact, so the cast back in the comparison loses nothing. The bits field gives the
    // significand width and also selects the type compared.
    struct Multiple {
        const char* name;
        long double value;
        long numerator, denominator;
        mpfr_prec_t bits;
    };
    const Multiple multiples[] = {
        {"Pi", Pi, 1, 1, 64},
        {"HalfPi", HalfPi, 1, 2, 64},
        {"ThirdPi", ThirdPi, 1, 3, 64},
        {"TwoThirdsPi", TwoThirdsPi, 2, 3, 64},
        {"QuarterPi (Extended)", TValidationValues<long double>::QuarterPi, 1, 4, 64},
        {"QuarterPi (Double)", TValidationValues<double>::QuarterPi, 1, 4, 53},
        {"QuarterPi (Single)", TValidationValues<float>::QuarterPi, 1, 4, 24},
    };
    mpfr_t exact, rounded;
    mpfr_init2(exact, 256);
    for (const Multiple& m : multiples) {
        // Pi is computed anew in each turn because the multiplication and division below overwrite
        // it. For TwoThirdsPi it becomes pi * 2 and then that / 3, both at 256 bits.
        mpfr_const_pi(exact, MPFR_RNDN);
        mpfr_mul_si(exact, exact, m.numerator, MPFR_RNDN);
        mpfr_div_si(exact, exact, m.denominator, MPFR_RNDN);
        // The precision differs from one multiple to the next, so this variable is set up and
        // cleared within each turn, while the 256-bit one lives through the loop.
        mpfr_init2(rounded, m.bits);
        mpfr_set(rounded, exact, MPFR_RNDN);
        // Exact conversions: the value already has the target's precision.
        if (m.bits == 24)
            EXPECT_EQ(Bits(static_cast<float>(m.value)), Bits(mpfr_get_flt(rounded, MPFR_RNDN))) << m.name;
        else if (m.bits == 53)
            EXPECT_EQ(Bits(static_cast<double>(m.value)), Bits(mpfr_get_d(rounded, MPFR_RNDN))) << m.name;
        else
            EXPECT_EQ(Bits(m.value), Bits(mpfr_get_ld(rounded, MPFR_RNDN))) << m.name;
        mpfr_clear(rounded);
    }
    mpfr_clear(exact);
    // The x87 unit's own pi is the same extended value.
    long double fldpi;
    // The instruction pushes its constant onto the x87 stack, and the "=t" constraint tells the
    // compiler to take the result from the top.
    asm("fldpi" : "=t"(fldpi));
    EXPECT_EQ(Bits(fldpi), Bits(Pi));
}

TEST(ValidationValues, StepsAndTolerancesAreTheNearestValues)
{
    // These are the bit patterns of 0.001 as a float and as a double.
    EXPECT_EQ(Bits(TValidationValues<float>::RoundTripStep), 0x3A83126Fu);
    EXPECT_EQ(Bits(TValidationValues<double>::RoundTripStep), 0x3F50624DD2F1A9FCu);
    // glibc's strtold rounds correctly, so it checks the compiler's literals.
    const struct {
        // The tolerances for float and double must hold full extended precision too: 2E-7 rounded
        // to float and widened again would differ from what strtold returns.
        long double value;
        const char* decimal;
    } nearest[] = {
        {SweepStep, "0.001"},
        {TValidationValues<long double>::RoundTripStep, "0.001"},
        {TValidationValues<float>::SweepTolerance, "2E-7"},
        {TValidationValues<double>::SweepTolerance, "2.3E-16"},
        {TValidationValues<long double>::SweepTolerance, "2.169E-19"},
        {TValidationValues<float>::RoundTripTolerance, "2.7E-5"},
        {TValidationValues<double>::RoundTripTolerance, "2E-14"},
        {TValidationValues<long double>::RoundTripTolerance, "2E-17"},
        {TValidationValues<long double>::ChartScale, "1E19"},
    };
    for (const auto& n : nearest)
        EXPECT_EQ(Bits(n.value), Bits(std::strtold(n.decimal, nullptr))) << n.decimal;
}

TEST(ValidationValues, X87CosineGivesTheExtendedCosine)
{
    EXPECT_EQ(X87Cosine(0.0L), 1.0L);
    // cos(pi/3) to a 64-bit significand is 0.5 within an ulp.
    EXPECT_NEAR(static_cast<double>(X87Cosine(ThirdPi)), 0.5, 1e-18);
    // The cosine is even, so the sign of the argument must not change a single bit of the result.
    EXPECT_EQ(Bits(X87Cosine(-0.25L)), Bits(X87Cosine(0.25L)));
}

TEST(ErrorTally, KeepsTheLargestAbsoluteErrorAndPassesUpToTheTolerance)
{
    const long double tolerance = 2E-7L;
    // The next extended value above the tolerance. Together with the case equal to it, this pins
    // the limit as inclusive: the tolerance itself passes, one ulp more fails.
    const long double above = std::nextafter(tolerance, 1.0L);
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // The errors go in one by one, and the sign is dropped: 1E-8, -5E-8, 2E-8 leaves 5E-8. A
    // failure sticks even if later errors are small. A NaN becomes the maximum and fails the
    // tally; a number after it replaces it as the maximum, so {nan, 1E-8} ends with 1E-8 but still
    // failed.
    const struct {
        const char* name;
        std::vector<long double> errors;
        long double maxError;  // NaN: expect a NaN
        bool passed;
    } cases[] = {
        {"nothing", {}, 0, true},
        {"zero", {0}, 0, true},
        {"equal to the tolerance", {tolerance}, tolerance, true},
        {"negative, equal", {-tolerance}, tolerance, true},
        {"one ulp above", {1E-8L, above, 1E-8L}, above, false},
        {"negative, above", {-above}, above, false},
        {"largest in the middle", {1E-8L, -5E-8L, 2E-8L}, 5E-8L, true},
        {"a NaN fails and shows", {1E-8L, nan}, nan, false},
        {"the next error follows a NaN", {nan, 1E-8L}, 1E-8L, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TErrorTally tally(tolerance);
        for (long double e : c.errors)
            tally.Add(e);
        // A NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.maxError))
            EXPECT_TRUE(std::isnan(tally.MaxError()));
        else
            EXPECT_EQ(tally.MaxError(), c.maxError);
        EXPECT_EQ(tally.Passed(), c.passed);
    }
}

TEST(ValidationReportLine, FourTabSeparatedFields)
{
    // The verdict is passed in and not worked out from the error. The error prints with four
    // significant digits and a four-digit exponent: 2^-52 becomes 2.220E-0016.
    const struct {
        const char* name;
        TPrecision precision;
        bool passed;
        long double maxError;
        const char* line;
    } cases[] = {
        {"ArcCos_QV_IA32_1", TPrecision::Double, true, std::ldexp(1.0L, -52),
         "ArcCos_QV_IA32_1\tDouble\tPassed\tMaxError : 2.220E-0016"},
        {"ArcCos_RTL_IA32_1", TPrecision::Extended, true, 0,
         "ArcCos_RTL_IA32_1\tExtended\tPassed\tMaxError : 0.000E+0000"},
        {"ArcCos_HRB_IA32_1", TPrecision::Single, false, 1.0842E-19L,
         "ArcCos_HRB_IA32_1\tSingle\tFailed\tMaxError : 1.084E-0019"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidationReportLine(c.name, c.precision, c.passed, c.maxError), c.line);
}
