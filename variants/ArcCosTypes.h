#pragma once
// The routine types. Under the System V ABI the argument arrives in xmm0
// (float, double) or in memory on the stack (long double); every routine
// loads it at its full width and returns its result unrounded in ST(0), so
// the caller rounds by storing it into a float or a double.

extern "C" {
typedef long double (*TArcCosSingleFunction)(float x);
typedef long double (*TArcCosDoubleFunction)(double x);
typedef long double (*TArcCosExtendedFunction)(long double x);
}
