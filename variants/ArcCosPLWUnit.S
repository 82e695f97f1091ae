// arccos(x) = atan2(sqrt(1 - x*x), x), with the copy of x kept below the stack.
        .intel_syntax noprefix
#include "ArcCosSequences.inc"
        .text

ARCCOS_PLW ArcCosPLWSingle, LOAD_X_SINGLE
ARCCOS_PLW ArcCosPLWDouble, LOAD_X_DOUBLE
ARCCOS_PLW ArcCosPLWExtended, LOAD_X_EXTENDED

        .section .note.GNU-stack, "", @progbits
