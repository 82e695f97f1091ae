/* Library functions for the tests of --function: arccos with one planted
   error at a known argument, and functions that break the rules of a
   routine, each its own way. */
#include <fenv.h>
#include <math.h>
#include <time.h>
#include <unistd.h>

/* The planted error: one ulp too high at x = 0.25 exactly. */
float planted_acosf(float x)
{
    const float r = acosf(x);
    return x == 0.25f ? nextafterf(r, INFINITY) : r;
}

double planted_acos(double x)
{
    const double r = acos(x);
    return x == 0.25 ? nextafter(r, INFINITY) : r;
}

long double planted_acosl(long double x)
{
    const long double r = acosl(x);
    return x == 0.25L ? nextafterl(r, INFINITY) : r;
}

/* Read through a pointer the compiler cannot see is null. */
static int* volatile nowhere;

float planted_crash(float x)
{
    return x + (float)*nowhere;
}

/* A float function returns in xmm0; the 1 it pushes stays on the x87 stack. */
float planted_leaky(float x)
{
    __asm__ volatile("fld1");
    return acosf(x);
}

/* Ends the process that calls it. */
double planted_exits(double x)
{
    if (x == x)
        _exit(0);
    return x;
}

/* Correct and slow, a tenth of a second a call: never near the limit of
   one call, far beyond that of the whole check. */
float planted_slow(float x)
{
    const struct timespec pause = {0, 100000000};
    nanosleep(&pause, NULL);
    return acosf(x);
}

/* Correctly rounded in every mode but one: arccos in double to nearest,
   which lies well within a float's rounding boundary for nearly every
   float, then stored to float as the caller's mode rounds. Rounding down,
   and then only, it gives the float above at 0.25 and the float after it:
   a result on the wrong side that round to nearest never shows. */
float planted_wrong_way_down(float x)
{
    const int mode = fegetround();
    fesetround(FE_TONEAREST);
    const volatile double wide = acos((double)x);
    fesetround(mode);
    const float r = (float)wide;
    if (mode == FE_DOWNWARD && (x == 0.25f || x == nextafterf(0.25f, 1.0f)))
        return nextafterf(r, INFINITY);
    return r;
}
