/*
 * Assembles a pass's report line by appending to a copy of the variant name; no line break is
 * added, so whoever prints the line supplies it.
 */
#include "validation/ValidationReportLine.h"

#include "platform/NumberFormat.h"

namespace validation {

std::string ValidationReportLine(const std::string& variantName, TPrecision precision, bool passed,
                                 long double maxError)
{
    std::string line = variantName;
    line += '\t';
    line += PrecisionWord(precision);
    line += '\t';
    line += passed ? "Passed" : "Failed";
    line += '\t';
    line += "MaxError : ";
    line += platform::FormatExponent4(maxError);
    return line;
}

}  // namespace validation
