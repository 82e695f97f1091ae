// The call of a vector function under the x86-64 vector function ABI:
//     uint32_t ArcCosVectorCall(const void* function, const void* lanes,
//                               void* results, uint32_t mode)
// The lanes go in xmm0, ymm0 or zmm0 as mode's width says (128, 256 or 512
// in its bits 8 to 9's place: 0x100 256, 0x200 512, neither 128), the
// result comes back from the same register. The stack is 64-byte aligned
// at the call, as a function spilling a zmm register to an aligned slot
// may assume it is. With mode bit 0 (AVX present) the upper halves of the
// vector registers are cleared before the call and after it, so the
// function starts clean and the caller's SSE code pays no transition for
// what the function left; with bit 1 what XGETBV (ECX = 1) says of the
// state in use right after the call is returned (0 otherwise), so a
// 128-bit function that leaves the upper halves dirty is told.
        .intel_syntax noprefix

        .text
        .globl ArcCosVectorCall
        .type ArcCosVectorCall, @function
        .p2align 4
ArcCosVectorCall:
        .cfi_startproc
        push rbp
        .cfi_def_cfa_offset 16
        .cfi_offset rbp, -16
        mov rbp, rsp
        .cfi_def_cfa_register rbp
        push rbx
        .cfi_offset rbx, -24
        push r12
        .cfi_offset r12, -32
        mov rbx, rdx
        mov r12d, ecx
        and rsp, -64
        mov rax, rdi
        test r12d, 1
        jz .LLoad
        vzeroupper
.LLoad:
        test r12d, 0x200
        jnz .LLoad512
        test r12d, 0x100
        jnz .LLoad256
        movups xmm0, xmmword ptr [rsi]
        call rax
        jmp .LReturned
.LLoad256:
        vmovups ymm0, ymmword ptr [rsi]
        call rax
        jmp .LReturned
.LLoad512:
        vmovups zmm0, zmmword ptr [rsi]
        call rax
.LReturned:
        // Read before anything here touches a vector register.
        xor r8d, r8d
        test r12d, 2
        jz .LStore
        mov ecx, 1
        xgetbv
        mov r8d, eax
.LStore:
        test r12d, 0x200
        jnz .LStore512
        test r12d, 0x100
        jnz .LStore256
        movups xmmword ptr [rbx], xmm0
        jmp .LCleared
.LStore256:
        vmovups ymmword ptr [rbx], ymm0
        jmp .LCleared
.LStore512:
        vmovups zmmword ptr [rbx], zmm0
.LCleared:
        test r12d, 1
        jz .LDone
        vzeroupper
.LDone:
        mov eax, r8d
        lea rsp, [rbp - 16]
        pop r12
        .cfi_restore r12
        pop rbx
        .cfi_restore rbx
        pop rbp
        .cfi_restore rbp
        .cfi_def_cfa rsp, 8
        ret
        .cfi_endproc
        .size ArcCosVectorCall, . - ArcCosVectorCall

// The timed loops' call: one argument, in xmm0 as a float or a double
// (mode bit 3: a double), broadcast to every lane of the register, and
// lane 0 of the result back in xmm0, so that neither goes through memory:
//     float  ArcCosVectorBroadcast(float x, const void* function, uint32_t mode)
//     double ArcCosVectorBroadcast(double x, const void* function, uint32_t mode)
// The stack and the upper halves as for ArcCosVectorCall; bit 1 is not
// read.
        .globl ArcCosVectorBroadcast
        .type ArcCosVectorBroadcast, @function
        .p2align 4
ArcCosVectorBroadcast:
        .cfi_startproc
        push rbp
        .cfi_def_cfa_offset 16
        .cfi_offset rbp, -16
        mov rbp, rsp
        .cfi_def_cfa_register rbp
        push rbx
        .cfi_offset rbx, -24
        sub rsp, 8
        mov ebx, esi
        and rsp, -64
        test ebx, 1
        jz .LBroadcast128
        vzeroupper
.LBroadcast128:
        test ebx, 0x300
        jnz .LBroadcastWide
        test ebx, 8
        jnz .LDouble128
        shufps xmm0, xmm0, 0
        jmp .LBroadcastCall
.LDouble128:
        unpcklpd xmm0, xmm0
        jmp .LBroadcastCall
.LBroadcastWide:
        test ebx, 0x200
        jnz .LBroadcast512
        // AVX alone has no broadcast from a register: the low half made,
        // then copied to the high one.
        test ebx, 8
        jnz .LDouble256
        vshufps xmm0, xmm0, xmm0, 0
        vinsertf128 ymm0, ymm0, xmm0, 1
        jmp .LBroadcastCall
.LDouble256:
        vmovddup xmm0, xmm0
        vinsertf128 ymm0, ymm0, xmm0, 1
        jmp .LBroadcastCall
.LBroadcast512:
        test ebx, 8
        jnz .LDouble512
        vbroadcastss zmm0, xmm0
        jmp .LBroadcastCall
.LDouble512:
        vbroadcastsd zmm0, xmm0
.LBroadcastCall:
        call rdi
        test ebx, 1
        jz .LBroadcastDone
        // Lane 0 stays: vzeroupper clears above bit 127 only.
        vzeroupper
.LBroadcastDone:
        lea rsp, [rbp - 8]
        pop rbx
        .cfi_restore rbx
        pop rbp
        .cfi_restore rbp
        .cfi_def_cfa rsp, 8
        ret
        .cfi_endproc
        .size ArcCosVectorBroadcast, . - ArcCosVectorBroadcast

        .section .note.GNU-stack, "", @progbits
