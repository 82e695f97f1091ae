// arccos(x) as the platform library computes it: the PLW order for Single,
// the QV order for Double and Extended. The C library here computes arccos by
// other means, so the program supplies these itself; ArcCosRTLExtended is
// also the validation reference, which is why its exact sequence matters.
        .intel_syntax noprefix
#include "ArcCosSequences.inc"
        .text

ARCCOS_PLW ArcCosRTLSingle, LOAD_X_SINGLE
ARCCOS_QV ArcCosRTLDouble, LOAD_X_DOUBLE
ARCCOS_QV ArcCosRTLExtended, LOAD_X_EXTENDED

        .section .note.GNU-stack, "", @progbits
