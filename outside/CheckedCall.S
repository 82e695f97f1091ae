// Calls a routine from outside with known values in the registers it must
// keep and in those that pass arguments, and records what it left (see
// CheckedCall.h for the record):
//     void ArcCosCheckedCall(TCheckedCall* call)     call in rdi
// The routine may have moved rsp and overwritten every register, so the
// record's address and the way back to this frame are kept in static
// storage, not on the stack or in a register.
        .intel_syntax noprefix
#include "platform/SavedRegisters.inc"

        .bss
        .p2align 3
CallRecord:
        .quad 0
CallerRsp:
        .quad 0
CallTarget:
        .quad 0

        .text
        .globl ArcCosCheckedCall
        .type ArcCosCheckedCall, @function
        .p2align 4
ArcCosCheckedCall:
        .cfi_startproc
        // 16 bytes for a long double argument at [rsp] and 8 more, so that
        // rsp is 16-byte aligned at the call as the ABI has it.
        SAVE_REGISTERS 24, rbx, rbp, r12, r13, r14, r15

        mov qword ptr [rip + CallRecord], rdi
        movdqa xmm0, xmmword ptr [rdi + 16]
        movdqu xmmword ptr [rsp], xmm0
        mov rbx, qword ptr [rdi + 32]
        mov rbp, qword ptr [rdi + 40]
        mov r12, qword ptr [rdi + 48]
        mov r13, qword ptr [rdi + 56]
        mov r14, qword ptr [rdi + 64]
        mov r15, qword ptr [rdi + 72]
        mov qword ptr [rdi + 128], rsp
        // The flags the caller's own arithmetic raised (the denormal flag of
        // the smallest arguments) are cleared: the routine starts with none,
        // and MXCSR before and after shows its own.
        stmxcsr dword ptr [rdi + 144]
        and dword ptr [rdi + 144], 0xFFFFFFC0
        ldmxcsr dword ptr [rdi + 144]
        fnstcw word ptr [rdi + 152]
        mov qword ptr [rip + CallerRsp], rsp
        // Called through memory, so that every register that passes an
        // argument holds a canary at the call, rdi last of all.
        mov rax, qword ptr [rdi]
        mov qword ptr [rip + CallTarget], rax
        movdqa xmm1, xmmword ptr [rdi + 304]
        movdqa xmm2, xmmword ptr [rdi + 320]
        movdqa xmm3, xmmword ptr [rdi + 336]
        movdqa xmm4, xmmword ptr [rdi + 352]
        movdqa xmm5, xmmword ptr [rdi + 368]
        movdqa xmm6, xmmword ptr [rdi + 384]
        movdqa xmm7, xmmword ptr [rdi + 400]
        movdqa xmm8, xmmword ptr [rdi + 416]
        movdqa xmm9, xmmword ptr [rdi + 432]
        movdqa xmm10, xmmword ptr [rdi + 448]
        movdqa xmm11, xmmword ptr [rdi + 464]
        movdqa xmm12, xmmword ptr [rdi + 480]
        movdqa xmm13, xmmword ptr [rdi + 496]
        movdqa xmm14, xmmword ptr [rdi + 512]
        movdqa xmm15, xmmword ptr [rdi + 528]
        mov rsi, qword ptr [rdi + 232]
        mov rdx, qword ptr [rdi + 240]
        mov rcx, qword ptr [rdi + 248]
        mov r8, qword ptr [rdi + 256]
        mov r9, qword ptr [rdi + 264]
        mov r10, qword ptr [rdi + 272]
        mov r11, qword ptr [rdi + 280]
        mov rax, qword ptr [rdi + 288]
        mov rdi, qword ptr [rdi + 224]
        call qword ptr [rip + CallTarget]

        // Only rax, rcx, rdx, rsi, rdi and r8 to r11 are free here: xmm0
        // and ST(0) hold the result, and nothing is recorded yet.
        mov rcx, qword ptr [rip + CallRecord]
        mov qword ptr [rcx + 136], rsp
        mov rsp, qword ptr [rip + CallerRsp]
        mov qword ptr [rcx + 80], rbx
        mov qword ptr [rcx + 88], rbp
        mov qword ptr [rcx + 96], r12
        mov qword ptr [rcx + 104], r13
        mov qword ptr [rcx + 112], r14
        mov qword ptr [rcx + 120], r15
        fnstcw word ptr [rcx + 154]
        stmxcsr dword ptr [rcx + 148]
        movdqu xmmword ptr [rcx + 208], xmm0
        cld
        // An unmasked x87 exception the routine left pending would be raised
        // by its caller's next x87 instruction; here it is raised as the
        // program's own caller would meet it, and ends the check as a crash.
        fwait
        // fnstenv masks every x87 exception after it stores, so the store
        // of an empty ST(0) (a stack underflow) only gives the indefinite.
        fnstenv [rcx + 160]
        fstp tbyte ptr [rcx + 192]
        fninit
        fldcw word ptr [rcx + 152]
        ldmxcsr dword ptr [rcx + 144]

        RESTORE_REGISTERS 24, rbx, rbp, r12, r13, r14, r15
        ret
        .cfi_endproc
        .size ArcCosCheckedCall, . - ArcCosCheckedCall

        .section .note.GNU-stack, "", @progbits
