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

// The call itself, with the slot in r11: marked as under way, the
// registers the routine does not take filled with values that are no
// address (r11 too, so the slot must be found again after it).
.macro CALL_FILLED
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
.endm

// After every 64th call, the x87 control word and MXCSR (their fields a
// routine may not change) against the slot's: on to \fault with esi 2 or
// 3 saying which differs, otherwise on to \checked.
.macro CHECK_ENVIRONMENT checked, fault
        sub dword ptr [r11 + 76], 1
        jnz \checked
        mov dword ptr [r11 + 76], 64
        fnstcw word ptr [r11 + 64]
        stmxcsr dword ptr [r11 + 68]
        mov esi, 2
        movzx eax, word ptr [r11 + 64]
        and eax, 0x1F3F
        movzx edx, word ptr [r11 + 24]
        cmp eax, edx
        jne \fault
        mov esi, 3
        mov eax, dword ptr [r11 + 68]
        and eax, 0xFFC0
        cmp eax, dword ptr [r11 + 28]
        jne \fault
.endm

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
        CALL_FILLED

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
        CHECK_ENVIRONMENT .LChecked, .LFault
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


// The same guard over a block of Single arguments, one entry for all of
// them (the exhaustive check's 64 at a time):
//     ArcCosGuardedBlockX87(const float* x, long double* results, size_t count, size_t* done)
//     ArcCosGuardedBlockC(...)        the C form: float f(float)
// results[i] is the call's result widened exactly, as TRoutineCall gives
// it; *done counts the calls that returned and passed, so that a floating-
// point fault raised from a call tells its argument. Each call is guarded
// as above: its argument published in Arguments[Calls % 64], InCall set
// around it, the registers the routine does not take filled, rsp and the
// six guard words checked after it, the environment every 64th call. The
// guard words are written once: a call after which one differs is a
// breach, so between calls they still hold their value. What the loop
// needs lives in the slot, never in a register the routine could spoil.
.macro GUARDED_BLOCK name, widen
        .globl \name
        .type \name, @function
        .p2align 4
\name:
        .cfi_startproc
        test rdx, rdx
        jz 9f
        SAVE_REGISTERS 56, rbp, rbx, r12, r13, r14, r15
        mov rbx, rdi
        mov r12, rsi
        mov r13, rdx
        mov r14, rcx
        mov rax, qword ptr [rip + ArcCosThreadSlot@GOTTPOFF]
        mov r11, qword ptr fs:[rax]
        test r11, r11
        jnz 1f
        call ArcCosClaimSlot@PLT
        mov r11, rax
1:
        mov qword ptr [r11 + 32], rbx
        mov qword ptr [r11 + 40], r12
        mov qword ptr [r11 + 48], r14
        mov rax, qword ptr [r11 + 16]
        add rax, r13
        mov qword ptr [r11 + 56], rax
        mov rax, GuardWord
        mov qword ptr [rsp], rax
        mov qword ptr [rsp + 8], rax
        mov qword ptr [rsp + 16], rax
        mov qword ptr [rsp + 24], rax
        mov qword ptr [rsp + 32], rax
        mov qword ptr [rsp + 40], rax
        mov qword ptr [r11 + 80], rsp
2:
        mov rax, qword ptr [r11 + 32]
        movss xmm0, dword ptr [rax]
        mov ecx, dword ptr [r11 + 16]
        and ecx, 63
        shl ecx, 4
        movdqu xmmword ptr [r11 + rcx + 128], xmm0
        CALL_FILLED

        mov rax, qword ptr [rip + ArcCosThreadSlot@GOTTPOFF]
        mov r11, qword ptr fs:[rax]
        mov esi, 1
        cmp rsp, qword ptr [r11 + 80]
        jne 7f
        mov esi, 4
        mov rax, GuardWord
        cmp qword ptr [rsp], rax
        jne 8f
        cmp qword ptr [rsp + 8], rax
        jne 8f
        cmp qword ptr [rsp + 16], rax
        jne 8f
        cmp qword ptr [rsp + 24], rax
        jne 8f
        cmp qword ptr [rsp + 32], rax
        jne 8f
        cmp qword ptr [rsp + 40], rax
        jne 8f
        // A fault the result raises (a signalling NaN widened) comes here,
        // before the call counts as done, as it would in the caller.
        mov rax, qword ptr [r11 + 40]
        .ifnb \widen
        movss dword ptr [rsp + 48], xmm0
        fld dword ptr [rsp + 48]
        .endif
        fstp tbyte ptr [rax]
        CHECK_ENVIRONMENT 3f, 8f
3:
        mov qword ptr [r11 + 8], 0
        add qword ptr [r11 + 16], 1
        add qword ptr [r11 + 32], 4
        add qword ptr [r11 + 40], 16
        mov rax, qword ptr [r11 + 48]
        add qword ptr [rax], 1
        mov rax, qword ptr [r11 + 16]
        cmp rax, qword ptr [r11 + 56]
        jne 2b

        RESTORE_REGISTERS 56, rbp, rbx, r12, r13, r14, r15
9:
        ret

        .cfi_adjust_cfa_offset 104
7:
        mov rsp, qword ptr [r11 + 80]
8:
        mov rdi, r11
        call ArcCosGuardFault@PLT
        ud2
        .cfi_adjust_cfa_offset -104
        .cfi_endproc
        .size \name, . - \name
.endm

        GUARDED_BLOCK ArcCosGuardedBlockX87
        GUARDED_BLOCK ArcCosGuardedBlockC, widen

        .section .note.GNU-stack, "", @progbits
