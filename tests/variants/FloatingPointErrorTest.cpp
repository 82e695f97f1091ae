#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "variants/VariantTable.h"

#include <gtest/gtest.h>

namespace {

// x87 errors surface at the next floating-point instruction after the one
// that caused them; the fwait keeps that inside these functions.
__attribute__((noinline)) long double Divide(long double a, long double b)
{
    long double q = a / b;
    asm volatile("fwait" : "+t"(q));
    return q;
}

__attribute__((noinline)) long double Multiply(long double a, long double b)
{
    long double p = a * b;
    asm volatile("fwait" : "+t"(p));
    return p;
}

}  // namespace

TEST(FloatingPoint, ControlWordIsInForce)
{
    EXPECT_TRUE(platform::DefaultControlWordInForce()) << std::hex << platform::Get8087CW();
}

TEST(FloatingPoint, ArgumentOutsideTheDomainRaisesAndTheNextCallIsSound)
{
    // Each routine's square root meets a negative radicand; the unmasked
    // invalid operation must come back as the platform's error, and the
    // program's environment must be whole again afterwards.
    for (const TArcCosVariant& v : ArcCosVariants) {
        SCOPED_TRACE(v.Name);
        EXPECT_THROW(v.Single(2.0f), platform::EInvalidOp);
        platform::ResetFloatingPoint();
        EXPECT_THROW(v.Double(-1.5), platform::EInvalidOp);
        platform::ResetFloatingPoint();
        EXPECT_THROW(v.Extended(3.0L), platform::EInvalidOp);
        platform::ResetFloatingPoint();
        EXPECT_TRUE(platform::DefaultControlWordInForce());
        EXPECT_EQ(v.Double(1.0), 0.0L);
    }
}

TEST(FloatingPoint, ZeroDivideAndOverflowHaveTheirOwnMessages)
{
    try {
        Divide(1.0L, 0.0L);
        FAIL() << "no error";
    } catch (const platform::EZeroDivide& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
    platform::ResetFloatingPoint();
    try {
        Multiply(1.0e4000L, 1.0e4000L);
        FAIL() << "no error";
    } catch (const platform::EOverflow& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    platform::ResetFloatingPoint();
    EXPECT_TRUE(platform::DefaultControlWordInForce());
    EXPECT_EQ(Divide(1.0L, 4.0L), 0.25L);
}
