#include "X87Bits.h"
#include "variants/ArcCosPLWUnit.h"
#include "variants/ArcCosUnit.h"
#include "variants/VariantTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testbits::Bits;
using testbits::ExtendedFromBits;

namespace {

const long double Pi = ExtendedFromBits(0x4000, 0xC90FDAA22168C235);
const long double HalfPi = ExtendedFromBits(0x3FFF, 0xC90FDAA22168C235);
const long double Step = 0.001L;

// The extended routine that performs a given sequence, to check that the
// narrower routines of the same sequence do exactly its arithmetic.
TArcCosExtendedFunction ExtendedOfSequence(const std::string& sequence)
{
    if (sequence == "QV")
        return ArcCosQVExtended;
    if (sequence == "HRB")
        return ArcCosHRBExtended;
    return ArcCosPLWExtended;
}

struct Routine {
    std::string name;
    long double (*call)(long double);  // x rounded to the routine's type first
};

std::vector<Routine> AllTwelve()
{
    static const TArcCosVariant* v = ArcCosVariants;
    std::vector<Routine> all;
    all.push_back({"RTL Single", [](long double x) { return v[0].Single(static_cast<float>(x)); }});
    all.push_back({"QV Single", [](long double x) { return v[1].Single(static_cast<float>(x)); }});
    all.push_back({"HRB Single", [](long double x) { return v[2].Single(static_cast<float>(x)); }});
    all.push_back({"PLW Single", [](long double x) { return v[3].Single(static_cast<float>(x)); }});
    all.push_back({"RTL Double", [](long double x) { return v[0].Double(static_cast<double>(x)); }});
    all.push_back({"QV Double", [](long double x) { return v[1].Double(static_cast<double>(x)); }});
    all.push_back({"HRB Double", [](long double x) { return v[2].Double(static_cast<double>(x)); }});
    all.push_back({"PLW Double", [](long double x) { return v[3].Double(static_cast<double>(x)); }});
    all.push_back({"RTL Extended", [](long double x) { return v[0].Extended(x); }});
    all.push_back({"QV Extended", [](long double x) { return v[1].Extended(x); }});
    all.push_back({"HRB Extended", [](long double x) { return v[2].Extended(x); }});
    all.push_back({"PLW Extended", [](long double x) { return v[3].Extended(x); }});
    return all;
}

}  // namespace

TEST(ArcCosRoutines, ExactValuesAtTheEndsAndTheMiddle)
{
    const long double atHalf = ArcCosQVExtended(0.5L);
    // pi/3 to a 64-bit significand is 3FFF 860A91C16B9B2C23; FPATAN may be
    // off by one unit in the last place, but never more.
    const long double thirdPi = ExtendedFromBits(0x3FFF, 0x860A91C16B9B2C23);
    EXPECT_LE(std::fabs(atHalf - thirdPi), std::ldexp(1.0L, -63));

    for (const Routine& r : AllTwelve()) {
        SCOPED_TRACE(r.name);
        const long double atOne = r.call(1.0L);
        EXPECT_EQ(atOne, 0.0L);
        EXPECT_FALSE(std::signbit(atOne));
        EXPECT_EQ(Bits(r.call(-1.0L)), Bits(Pi));
        EXPECT_EQ(Bits(r.call(0.0L)), Bits(HalfPi));
        EXPECT_EQ(Bits(r.call(-0.0L)), Bits(HalfPi));
        // (1 + 0.5)(1 - 0.5) and 1 - 0.25 are both exactly 0.75.
        EXPECT_EQ(Bits(r.call(0.5L)), Bits(atHalf));
    }
}

TEST(ArcCosRoutines, HrbAndPlwAgreeBitForBitOverTheSweep)
{
    int points = 0;
    for (float x = -1; x < 1; x = static_cast<float>(x + Step), ++points)
        ASSERT_EQ(Bits(ArcCosHRBSingle(x)), Bits(ArcCosPLWSingle(x))) << x;
    for (double x = -1; x < 1; x = static_cast<double>(x + Step), ++points)
        ASSERT_EQ(Bits(ArcCosHRBDouble(x)), Bits(ArcCosPLWDouble(x))) << x;
    for (long double x = -1; x < 1; x += Step, ++points)
        ASSERT_EQ(Bits(ArcCosHRBExtended(x)), Bits(ArcCosPLWExtended(x))) << static_cast<double>(x);
    EXPECT_EQ(points, 2001 + 2000 + 2000);
}

TEST(ArcCosRoutines, QvDiffersFromHrbNearPlusAndMinusOne)
{
    // Near |x| = 1 the square form loses the low bits of 1 - x*x to the
    // rounding of x*x, while the product form keeps them.
    int differ = 0;
    int total = 0;
    for (int sign : {1, -1}) {
        for (int k = 1; k <= 500; ++k) {
            const long double x = sign * (1.0L - k * 1.0e-7L - k * k * 1.0e-13L);
            ++total;
            if (Bits(ArcCosQVExtended(x)) != Bits(ArcCosHRBExtended(x)))
                ++differ;
            EXPECT_EQ(Bits(ArcCosHRBExtended(x)), Bits(ArcCosPLWExtended(x)));
        }
    }
    EXPECT_GT(differ, total / 2) << differ << " of " << total;
}

TEST(ArcCosRoutines, EachRoutineLoadsItsArgumentAtFullWidth)
{
    // Values with more significant bits than the next narrower format holds:
    // a routine that narrowed its argument would compute a different result.
    const double wideDouble = 0.1;          // 53 significant bits
    const long double wideExtended = 0.1L;  // 64 significant bits
    const float single = 0.1f;
    ASSERT_NE(static_cast<long double>(static_cast<float>(wideDouble)), static_cast<long double>(wideDouble));
    ASSERT_NE(static_cast<long double>(static_cast<double>(wideExtended)), wideExtended);

    for (const TArcCosVariant& v : ArcCosVariants) {
        SCOPED_TRACE(v.Name);
        const auto singleRef = ExtendedOfSequence(v.SingleSequence);
        const auto doubleRef = ExtendedOfSequence(v.DoubleSequence);
        EXPECT_EQ(Bits(v.Single(single)), Bits(singleRef(single)));
        EXPECT_EQ(Bits(v.Double(wideDouble)), Bits(doubleRef(wideDouble)));
        EXPECT_NE(Bits(v.Double(wideDouble)), Bits(doubleRef(static_cast<float>(wideDouble))));
        EXPECT_NE(Bits(v.Extended(wideExtended)), Bits(v.Extended(static_cast<double>(wideExtended))));
    }
}

TEST(ArcCosRoutines, TableNamesAndSequences)
{
    const char* names[] = {"ArcCos_RTL_IA32_1", "ArcCos_QV_IA32_1", "ArcCos_HRB_IA32_1", "ArcCos_PLW_IA32_1"};
    for (int i = 0; i < ArcCosVariantCount; ++i)
        EXPECT_STREQ(ArcCosVariants[i].Name, names[i]);
    // The platform row: PLW for Single, QV for Double and Extended. Its
    // Single routine must do PLW's arithmetic, its others QV's.
    for (long double x = -1; x < 1; x += 0.0137L) {
        const float xs = static_cast<float>(x);
        const double xd = static_cast<double>(x);
        ASSERT_EQ(Bits(ArcCosVariants[0].Single(xs)), Bits(ArcCosPLWSingle(xs)));
        ASSERT_EQ(Bits(ArcCosVariants[0].Double(xd)), Bits(ArcCosQVDouble(xd)));
        ASSERT_EQ(Bits(ArcCosVariants[0].Extended(x)), Bits(ArcCosQVExtended(x)));
    }
}
