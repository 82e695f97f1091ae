#include "accuracy/RoutineFault.h"

#include "accuracy/AccuracyText.h"

namespace accuracy {

void ThrowRoutineFault(const platform::EMathError& fault, const std::string& routine, TPrecision precision,
                       long double x)
{
    // With the digits that give the argument back exactly, as the table shows it.
    throw platform::EMathError(std::string(fault.what()) + " in " + routine + " (" + PrecisionWord(precision) +
                               ") at x = " + ArgumentDecimal(precision, x));
}

}  // namespace accuracy
