#pragma once
// An x87 fault (invalid operation, zero divide, overflow) that a routine
// raises at an argument: the usual floating-point message, with the routine
// and the argument it raised it at, so that a routine from outside that
// faults where the check before loading it did not look can be found.
#include "platform/Exceptions.h"
#include "variants/Precision.h"

#include <string>

namespace accuracy {

[[noreturn]] void ThrowRoutineFault(const platform::EMathError& fault, const std::string& routine, TPrecision precision,
                                    long double x);

}  // namespace accuracy
