#include "FloatingPoint.h"

#include "Exceptions.h"

#include <csignal>
#include <cstring>

namespace platform {

void Set8087CW(std::uint16_t controlWord) { asm volatile("fclex\n\tfldcw %0" : : "m"(controlWord)); }

std::uint16_t Get8087CW()
{
    std::uint16_t controlWord;
    asm volatile("fnstcw %0" : "=m"(controlWord));
    return controlWord;
}

bool DefaultControlWordInForce() { return (Get8087CW() & FpuControlWordMask) == DefaultFpuControlWord; }

namespace {

// A SIGFPE that is no fault of the x87 unit: sent by kill, sigqueue, raise
// or tkill (si_code 0 or negative), or an integer division. It ends the
// process as it would end a program without this handler, core and status
// included. Only async-signal-safe calls here: the signal may have arrived
// anywhere, inside malloc too, so nothing may unwind from it.
void TakeDefaultAction()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    // Not blocked (SA_NODEFER), so it is delivered as raise returns.
    raise(SIGFPE);
}

// Throwing out of a signal handler is what -fnon-call-exceptions and the
// routines' CFI are for: the unwinder walks from here through the kernel's
// signal frame to the instruction that faulted. Only the kernel gives a
// process of another sender a positive FPE_FLT code (others get EPERM), so
// these codes mean an instruction of this program faulted.
void OnFloatingPointSignal(int, siginfo_t* info, void*)
{
    switch (info->si_code) {
    case FPE_FLTDIV:
        throw EZeroDivide();
    case FPE_FLTOVF:
        throw EOverflow();
    case FPE_FLTINV:
    case FPE_FLTUND:
    case FPE_FLTRES:
    case FPE_FLTSUB:
#ifdef FPE_FLTUNK
    case FPE_FLTUNK:
#endif
        throw EInvalidOp();
    default:
        TakeDefaultAction();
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
