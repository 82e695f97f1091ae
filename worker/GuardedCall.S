// The call of a routine from outside in a worker process, watched:
//     ArcCosGuardedCall(x)    x in xmm0 (float, double) or on the stack (long double)
// It is the routine's callable there, under every form and precision: the
// argument and the result pass through it untouched (xmm0 and ST(0) are
// never written), so a measurement calls it exactly as it would call the
// routine. Around the call it publishes the argument in the thread's slot
// of the page the supervising process reads, fills the argument registers
// the routine does not take with values that are no address, puts guard
// words above the return address, and afterwards checks rsp and the guard
// words, and after every GuardBlock calls the x87 control word and MXCSR.
// A breach calls ArcCosGuardFault, which does not return. The slot is found through the
// thread's own storage, since the routine may have overwritten every
// register and moved rsp.
        .intel_syntax noprefix
#include "platform/SavedRegisters.inc"

        .set GuardWord, 0x5EB1C0DEBADD0A7A
        .set NotAnAddress, 0xDEAD5EB1C0DE0000

        .text
        .globl ArcCosGuardedCall
        .type ArcCosGuardedCall, @function
        .p2align 4
ArcCosGuardedCall:
        .cfi_startproc
        mov rax, qword ptr [rip + ArcCosThreadSlot@GOTTPOFF]
        mov r11, qword ptr fs:[rax]
        test r11, r11
        jz .LClaim
.LHaveSlot:
        // [rsp] the long double argument as the routine finds it, then four
        // guard words, then 8 bytes to keep the call 16-byte aligned.
        SAVE_REGISTERS 56, rbp, rbx, r12, r13, r14, r15

        // The argument goes to Arguments[Calls % 64].
        mov ecx, dword ptr [r11 + 16]
        and ecx, 63
        shl ecx, 4
        mov rax, GuardWord
        // A float or a double has no stack argument: where a long double
        // would be is the caller's frame too, and holds guard words. The
        // caller's bytes there are not read at all: just written in pieces,
        // they would cost a stalled load at every call.
        cmp word ptr [r11 + 26], 0
        je .LStackArgument
        movdqu xmmword ptr [r11 + rcx + 128], xmm0
        mov qword ptr [rsp], rax
        mov qword ptr [rsp + 8], rax
        jmp .LGuards
.LStackArgument:
        movdqu xmm1, xmmword ptr [rsp + 112]
        movdqu xmmword ptr [r11 + rcx + 128], xmm1
        movdqu xmmword ptr [rsp], xmm1
.LGuards:
        mov qword ptr [rsp + 16], rax
        mov qword ptr [rsp + 24], rax
        mov qword ptr [rsp + 32], rax
        mov qword ptr [rsp + 40], rax
        mov qword ptr [r11 + 80], rsp
        mov qword ptr [r11 + 8], 1
        mov r10, qword ptr [r11]
        mov rax, NotAnAddress
        mov rdi, rax
        mov rsi, rax
        mov rdx, rax
        mov rcx, rax
        mov r8, rax
        mov r9, rax
        mov r11, rax
        call r10

        // xmm0 and ST(0) hold the result; rax, rcx, rdx, rsi, rdi, r8 to
        // r11 are free.
        mov rax, qword ptr [rip + ArcCosThreadSlot@GOTTPOFF]
        mov r11, qword ptr fs:[rax]
        // rsp is compared, not reloaded: what the caller does next on the
        // stack would wait for the loads otherwise.
        mov esi, 1
        cmp rsp, qword ptr [r11 + 80]
        jne .LMovedRsp
        mov esi, 4
        mov rax, GuardWord
        cmp qword ptr [rsp + 16], rax
        jne .LFault
        cmp qword ptr [rsp + 24], rax
        jne .LFault
        cmp qword ptr [rsp + 32], rax
        jne .LFault
        cmp qword ptr [rsp + 40], rax
        jne .LFault
        cmp word ptr [r11 + 26], 0
        je .LPassed
        cmp qword ptr [rsp], rax
        jne .LFault
        cmp qword ptr [rsp + 8], rax
        jne .LFault
.LPassed:
        sub dword ptr [r11 + 76], 1
        jnz .LChecked
        mov dword ptr [r11 + 76], 64
        fnstcw word ptr [r11 + 64]
        stmxcsr dword ptr [r11 + 68]
        mov esi, 2
        movzx eax, word ptr [r11 + 64]
        and eax, 0x1F3F
        movzx edx, word ptr [r11 + 24]
        cmp eax, edx
        jne .LFault
        mov esi, 3
        mov eax, dword ptr [r11 + 68]
        and eax, 0xFFC0
        cmp eax, dword ptr [r11 + 28]
        jne .LFault
.LChecked:
        mov qword ptr [r11 + 8], 0
        add qword ptr [r11 + 16], 1

        RESTORE_REGISTERS 56, rbp, rbx, r12, r13, r14, r15
        ret

        // esi: what was breached; the slot records the rest.
        .cfi_adjust_cfa_offset 104
.LMovedRsp:
        mov rsp, qword ptr [r11 + 80]
.LFault:
        mov rdi, r11
        call ArcCosGuardFault@PLT
        ud2
        .cfi_adjust_cfa_offset -104

        // The thread's first call: its slot is taken, with xmm0 kept (the
        // long double argument stays where it is on the stack).
.LClaim:
        sub rsp, 24
        .cfi_adjust_cfa_offset 24
        movdqu xmmword ptr [rsp], xmm0
        call ArcCosClaimSlot@PLT
        movdqu xmm0, xmmword ptr [rsp]
        add rsp, 24
        .cfi_adjust_cfa_offset -24
        mov r11, rax
        jmp .LHaveSlot
        .cfi_endproc
        .size ArcCosGuardedCall, . - ArcCosGuardedCall

        .section .note.GNU-stack, "", @progbits
