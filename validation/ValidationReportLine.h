#pragma once
#include "variants/Precision.h"

#include <string>

namespace validation {

// The verdict line of a pass: variant name, precision word, "Passed" or
// "Failed" and "MaxError : 1.084E-0019", separated by single tabs.
std::string ValidationReportLine(const std::string& variantName, TPrecision precision, bool passed,
                                 long double maxError);

}  // namespace validation
