#pragma once
// The number texts the window and the report show. Each is computed from
// the exact binary value (glibc's conversions are correctly rounded) and uses
// the locale's decimal separator from FormatSettings().
#include <string>

namespace platform {

// General format with at most 15 significant digits and no trailing zeros:
// fixed notation from 0.0001 up to below 1E15 (judged on the rounded value),
// otherwise d.dddE-n with the exponent's sign only when negative and no
// leading zeros; zero is "0". Example: 1.0842021724855E-19.
std::string FormatGeneral15(long double value);

// Scientific notation with four significant digits and at least four
// exponent digits: 1.084E-0019, 0.000E+0000.
std::string FormatExponent4(long double value);

// Fixed notation with no decimals, rounded half away from zero; values of
// more than nine integer digits fall back to exponent notation, as a
// fixed format of precision 9 does.
std::string FormatFixed0(long double value);

}  // namespace platform
