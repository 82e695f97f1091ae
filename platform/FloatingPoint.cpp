#include "FloatingPoint.h"

#include "Exceptions.h"

#include <csignal>
#include <cstring>

namespace platform {

void Set8087CW(std::uint16_t controlWord)
{
    asm volatile("fclex\n\tfldcw %0" : : "m"(controlWord));
}

std::uint16_t Get8087CW()
{
    std::uint16_t controlWord;
    asm volatile("fnstcw %0" : "=m"(controlWord));
    return controlWord;
}

bool DefaultControlWordInForce()
{
    return (Get8087CW() & FpuControlWordMask) == DefaultFpuControlWord;
}

namespace {

// Throwing out of a signal handler is what -fnon-call-exceptions and the
// routines' CFI are for: the unwinder walks from here through the kernel's
// signal frame to the instruction that faulted.
void OnFloatingPointSignal(int, siginfo_t* info, void*)
{
    switch (info->si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
        throw EZeroDivide();
    case FPE_FLTOVF:
    case FPE_INTOVF:
        throw EOverflow();
    default:
        throw EInvalidOp();
    }
}

}  // namespace

void InitFloatingPoint()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFloatingPointSignal;
    // The handler never returns, so the signal must not stay blocked.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    Set8087CW(DefaultFpuControlWord);
}

void ResetFloatingPoint()
{
    const std::uint16_t controlWord = DefaultFpuControlWord;
    asm volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
}

}  // namespace platform
