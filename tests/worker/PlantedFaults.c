/* arccos, correctly enough, with one planted fault each: every function
   misbehaves only for x in [0.59998, 0.60001], which holds 0.6 (an
   argument of the benchmark and of the validation's sweep) and none of the
   arguments the check before loading tries. */
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

static int InRange(float x) { return x >= 0.59998f && x <= 0.60001f; }

/* Leaves the x87 rounding control at toward zero. */
float fault_control_word(float x)
{
    if (InRange(x)) {
        unsigned short cw;
        __asm__ volatile("fnstcw %0" : "=m"(cw));
        cw |= 0x0C00;
        __asm__ volatile("fldcw %0" ::"m"(cw));
    }
    return acosf(x);
}

/* Leaves SSE rounding at toward zero. */
float fault_mxcsr(float x)
{
    if (InRange(x)) {
        unsigned int mxcsr;
        __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
        mxcsr |= 0x6000;
        __asm__ volatile("ldmxcsr %0" ::"m"(mxcsr));
    }
    return acosf(x);
}

static int* volatile nowhere;

float fault_segv(float x)
{
    if (InRange(x))
        return x + (float)*nowhere;
    return acosf(x);
}

float fault_exit(float x)
{
    if (InRange(x))
        exit(0);
    return acosf(x);
}

float fault_abort(float x)
{
    if (InRange(x))
        abort();
    return acosf(x);
}

float fault_endless(float x)
{
    if (InRange(x))
        for (;;)
            pause();
    return acosf(x);
}

/* Written in assembly, where the frame is known: a store 16 bytes above
   the return address, into the caller's frame, and a store through rdi,
   which a float function is not given. */
float fault_above_rsp(float x);
float fault_through_rdi(float x);
__asm__(".text\n"
        ".globl fault_above_rsp\n"
        ".type fault_above_rsp, @function\n"
        "fault_above_rsp:\n"
        "  ucomiss low(%rip), %xmm0\n"
        "  jb 1f\n"
        "  ucomiss high(%rip), %xmm0\n"
        "  ja 1f\n"
        "  movq $0, 16(%rsp)\n"
        "1: jmp acosf@PLT\n"
        ".size fault_above_rsp, .-fault_above_rsp\n"
        ".globl fault_through_rdi\n"
        ".type fault_through_rdi, @function\n"
        "fault_through_rdi:\n"
        "  ucomiss low(%rip), %xmm0\n"
        "  jb 1f\n"
        "  ucomiss high(%rip), %xmm0\n"
        "  ja 1f\n"
        "  movq $0, (%rdi)\n"
        "1: jmp acosf@PLT\n"
        ".size fault_through_rdi, .-fault_through_rdi\n"
        ".section .rodata\n"
        ".p2align 2\n"
        "low: .float 0.59998\n"
        "high: .float 0.60001\n"
        ".text\n");
