#include "accuracy/RoutineFault.h"

#include <cstdio>

namespace accuracy {

void ThrowRoutineFault(const platform::EMathError& fault, const std::string& routine, TPrecision precision,
                       long double x)
{
    // Enough digits to give the argument back exactly in its precision.
    const int digits = precision == TPrecision::Single ? 9 : precision == TPrecision::Double ? 17 : 21;
    char argument[64];
    std::snprintf(argument, sizeof argument, "%.*Lg", digits, x);
    throw platform::EMathError(std::string(fault.what()) + " in " + routine + " (" + PrecisionWord(precision) +
                               ") at x = " + argument);
}

}  // namespace accuracy
