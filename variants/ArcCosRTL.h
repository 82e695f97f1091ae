/*
 * Declares the C-linkage arccosines that the slots start with; the extended one is also the
 * sweep's reference.
 */
#pragma once
#include "variants/ArcCosTypes.h"

extern "C" {
long double ArcCosRTLSingle(float x);
long double ArcCosRTLDouble(double x);
long double ArcCosRTLExtended(long double x);
}
