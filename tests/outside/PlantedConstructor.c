/* A library whose loading changes the floating-point environment: its
   constructor masks every x87 exception, as a library built for another
   program's habits might. Its function itself is correct. */
#include <math.h>

__attribute__((constructor)) static void MaskEveryException(void)
{
    const unsigned short controlWord = 0x137F;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
}

float constructed_acosf(float x)
{
    return acosf(x);
}
