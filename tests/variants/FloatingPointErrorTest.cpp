#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "variants/VariantTable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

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

// In the child of a death test: no core file for the signal, and a thrown
// error ends the child with a status of its own.
void SendWithoutCore(void (*send)())
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    try {
        send();
        pause();
    } catch (...) {
        _exit(3);
    }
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

TEST(FloatingPointDeathTest, ASignalNoInstructionRaisedEndsTheProgramByTheSignal)
{
    // Sent from outside (kill -FPE), queued, or raised by a thread: none is a
    // fault of the x87 unit, so none may become its error; each ends the
    // process as it would end a program without the handler.
    struct Case {
        const char* What;
        void (*Send)();
    };
    const Case cases[] = {
        {"kill", [] { kill(getpid(), SIGFPE); }},
        {"sigqueue", [] { sigqueue(getpid(), SIGFPE, sigval{}); }},
        {"raise", [] { raise(SIGFPE); }},
        {"pthread_kill", [] { pthread_kill(pthread_self(), SIGFPE); }},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(SendWithoutCore(c.Send), testing::KilledBySignal(SIGFPE), "") << c.What;
}
