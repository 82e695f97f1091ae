// arccos(x) = atan2(sqrt((1 + x)(1 - x)), x)   (QV)
// arccos(x) = atan2(sqrt(1 - x*x), x)          (HRB)
        .intel_syntax noprefix
#include "ArcCosSequences.inc"
        .text

ARCCOS_QV ArcCosQVSingle, LOAD_X_SINGLE
ARCCOS_QV ArcCosQVDouble, LOAD_X_DOUBLE
ARCCOS_QV ArcCosQVExtended, LOAD_X_EXTENDED
ARCCOS_HRB ArcCosHRBSingle, LOAD_X_SINGLE
ARCCOS_HRB ArcCosHRBDouble, LOAD_X_DOUBLE
ARCCOS_HRB ArcCosHRBExtended, LOAD_X_EXTENDED

        .section .note.GNU-stack, "", @progbits
