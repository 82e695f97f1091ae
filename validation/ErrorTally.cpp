#include "validation/ErrorTally.h"

#include <cmath>

namespace validation {

void TErrorTally::Add(long double error)
{
    const long double a = std::fabs(error);
    // isgreaterequal, unlike >=, compiles to FUCOMI: under the program's
    // unmasked invalid-operation exception an ordered compare with a NaN
    // would trap at some later x87 instruction instead of deciding here.
    if (!std::isgreaterequal(maxError_, a))
        maxError_ = a;
    if (!std::isgreaterequal(tolerance_, a))
        passed_ = false;
}

}  // namespace validation
