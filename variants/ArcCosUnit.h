/*
 * Declares two families of C-linkage arccosines, each with one function per precision, all
 * returning long double.
 */
#pragma once
#include "variants/ArcCosTypes.h"

extern "C" {
long double ArcCosQVSingle(float x);
long double ArcCosQVDouble(double x);
long double ArcCosQVExtended(long double x);
long double ArcCosHRBSingle(float x);
long double ArcCosHRBDouble(double x);
long double ArcCosHRBExtended(long double x);
}
