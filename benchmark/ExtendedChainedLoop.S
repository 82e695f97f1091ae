// The latency loop of Extended, written out by hand. A long double argument
// travels in memory, in the 16 bytes above the return address, and the
// compiler builds it in a temporary first and then copies it there with two
// pushes: about twenty cycles per call that the calling convention does not
// ask for. Here the link of LatencyChain.h (the previous result's
// significand ANDed with zero and ORed into the input's) is stored straight
// into the outgoing argument slot, beside the input's sign-and-exponent
// word, so a call waits for the one before it and for nothing else.
//
// Per pass, the seven calls in position order, as the C++ loops make them:
// each argument read from ExtendedInputs after the previous call, each result
// stored to ExtendedResults (a long double store, so unrounded) before the
// next one; the first argument of a pass takes in the last result of the
// pass before, the very first one the stored start value.
//
// void ExtendedChainedPasses(TArcCosFunction<long double> routine,
//                            std::uint32_t loopCount, std::uint64_t zero);
// void ExtendedChainedPlatformPasses(std::uint32_t loopCount, std::uint64_t zero);
//
// `zero` is the mask of the link: 0 in the benchmark; a test gives all ones
// to see that the link is really computed. A C-form long double function
// (long double f(long double)) has the same calling convention and result
// register, so the loop serves both forms.
        .intel_syntax noprefix
#include "platform/SavedRegisters.inc"
        .text

// One link and call: ST(0) holds the result of the call before (position
// \prev); it is stored to its variable and its significand, read back,
// becomes part of argument \next.
.macro LINK_AND_CALL prev, next, call
        fstp tbyte ptr [r14 + 16 * \prev]
        mov rax, qword ptr [r14 + 16 * \prev]
        movzx edx, word ptr [r13 + 16 * \next + 8]
        and rax, rbp
        or rax, qword ptr [r13 + 16 * \next]
        mov word ptr [rsp + 8], dx
        mov qword ptr [rsp], rax
        \call
.endm

.macro CHAINED_PASSES name, call
        .globl \name
        .type \name, @function
        .p2align 4
\name:
        .cfi_startproc
        // The outgoing argument slot, 16-byte aligned at every call.
        SAVE_REGISTERS 16, rbx, rbp, r12, r13, r14
        mov rbx, rdi                    // the routine (unused by the platform loop)
        mov r12d, esi                   // passes left
        mov rbp, rdx                    // the link's mask
        lea r13, [rip + ExtendedInputs]
        lea r14, [rip + ExtendedResults]
        // The "previous result" of the first call: position 6's start value,
        // stored back unchanged by the first link.
        fld tbyte ptr [r14 + 16 * 6]
        test r12d, r12d
        jz 2f
1:
        LINK_AND_CALL 6, 0, "\call"
        LINK_AND_CALL 0, 1, "\call"
        LINK_AND_CALL 1, 2, "\call"
        LINK_AND_CALL 2, 3, "\call"
        LINK_AND_CALL 3, 4, "\call"
        LINK_AND_CALL 4, 5, "\call"
        LINK_AND_CALL 5, 6, "\call"
        dec r12d
        jnz 1b
2:
        fstp tbyte ptr [r14 + 16 * 6]
        RESTORE_REGISTERS 16, rbx, rbp, r12, r13, r14
        ret
        .cfi_endproc
        .size \name, . - \name
.endm

// The routine through its pointer, as the variant run calls it.
CHAINED_PASSES ExtendedChainedPasses, "call rbx"

// The platform routine called directly, as the platform run calls it. Its
// arguments are those of the other loop without the routine, so they are
// moved up one register first.
        .globl ExtendedChainedPlatformPasses
        .type ExtendedChainedPlatformPasses, @function
        .p2align 4
ExtendedChainedPlatformPasses:
        .cfi_startproc
        mov rdx, rsi
        mov esi, edi
        xor edi, edi
        jmp ExtendedChainedPlatformLoop
        .cfi_endproc
        .size ExtendedChainedPlatformPasses, . - ExtendedChainedPlatformPasses

CHAINED_PASSES ExtendedChainedPlatformLoop, "call ArcCosRTLExtended"

        .section .note.GNU-stack, "", @progbits
