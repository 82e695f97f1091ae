/*
 * Declares three arccosines with C linkage, so their symbols carry no C++ mangling.
 */
#pragma once
#include "variants/ArcCosTypes.h"

extern "C" {
long double ArcCosPLWSingle(float x);
long double ArcCosPLWDouble(double x);
long double ArcCosPLWExtended(long double x);
}
