// A latency chain of Extended calls written apart from the program's, as the
// yardstick its latency loop is held against: the same seven arguments in
// the same order, each call waiting for the one before, but linked another
// way. The x87 stores each result twice, to its variable and straight into
// the outgoing argument slot; the slot's significand is then ANDed with zero
// and ORed with the input's, and the input's sign-and-exponent word put
// beside it. The argument is the input bit for bit, whatever the result.
//
// void IndependentExtendedChain(long double (*routine)(long double),
//                               std::uint32_t passes, const long double* inputs,
//                               long double* results, std::uint64_t zero);
        .intel_syntax noprefix
#include "platform/SavedRegisters.inc"
        .text

.macro CHAIN_LINK prev, next
        fld st(0)
        fstp tbyte ptr [r14 + 16 * \prev]
        fstp tbyte ptr [rsp]
        mov rax, qword ptr [rsp]
        and rax, rbp
        or rax, qword ptr [r13 + 16 * \next]
        mov qword ptr [rsp], rax
        movzx edx, word ptr [r13 + 16 * \next + 8]
        mov word ptr [rsp + 8], dx
        call rbx
.endm

        .globl IndependentExtendedChain
        .type IndependentExtendedChain, @function
        .p2align 4
IndependentExtendedChain:
        .cfi_startproc
        SAVE_REGISTERS 16, rbx, rbp, r12, r13, r14
        mov rbx, rdi
        mov r12d, esi
        mov r13, rdx
        mov r14, rcx
        mov rbp, r8
        fld tbyte ptr [r14 + 16 * 6]
        test r12d, r12d
        jz 2f
1:
        CHAIN_LINK 6, 0
        CHAIN_LINK 0, 1
        CHAIN_LINK 1, 2
        CHAIN_LINK 2, 3
        CHAIN_LINK 3, 4
        CHAIN_LINK 4, 5
        CHAIN_LINK 5, 6
        dec r12d
        jnz 1b
2:
        fstp tbyte ptr [r14 + 16 * 6]
        RESTORE_REGISTERS 16, rbx, rbp, r12, r13, r14
        ret
        .cfi_endproc
        .size IndependentExtendedChain, . - IndependentExtendedChain

        .section .note.GNU-stack, "", @progbits
