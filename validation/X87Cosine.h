#pragma once
// The cosine of the x87 unit itself, FCOS, which the round trip and the
// special points are defined with; cosl may compute it by other means and
// round differently.
namespace validation {

inline long double X87Cosine(long double x)
{
    long double c;
    asm("fcos" : "=t"(c) : "0"(x));
    return c;
}

}  // namespace validation
