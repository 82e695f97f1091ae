/*
 * Turns long doubles into display text. The general and scientific forms let snprintf round once,
 * into a digit string and an exponent, and then lay these out themselves; whole numbers of up to
 * nine digits are printed directly. Infinities and NaN are answered first, because the digit
 * splitter needs digits to work on. The separator is read from the shared settings during the
 * call, so a change there shows in the next text.
 */
#include "NumberFormat.h"

#include "FormatSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// The decimal digits of |value| rounded to `digits` significant digits, and
// the decimal exponent of the first one.
struct TDecimal {
    bool negative;
    std::string digits;
    int exponent;
};

// Prints in scientific form and takes the text apart: 0.00125 at three digits prints as 1.25e-03
// and becomes "125" with exponent -3. The value must be finite.
TDecimal ToDecimal(long double value, int digits)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", digits - 1, value);
    TDecimal d{false, {}, 0};
    const char* p = buffer;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    // Keeping digits alone drops the decimal point, whichever character the C locale prints for
    // it.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits += *p;
    if (*p == 'e')
        d.exponent = std::atoi(p + 1);
    return d;
}

std::string NonFinite(long double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

}  // namespace

std::string FormatGeneral15(long double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    // Negative zero ends here too, so "-0" is never shown.
    if (value == 0)
        return "0";
    const char separator = FormatSettings().DecimalSeparator;
    TDecimal d = ToDecimal(value, 15);
    // One digit has to stay, since the exponent form reads the first.
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();

    std::string text = d.negative ? "-" : "";
    // Rounding can raise the exponent: 999999999999999.9 becomes "1" with exponent 15 and so takes
    // the E form.
    const int e = d.exponent;
    if (e >= -4 && e < 15) {
        if (e >= 0) {
            const std::size_t integerDigits = static_cast<std::size_t>(e) + 1;
            // 1200 arrives as "12" with exponent 3, so two of its four integer digits are put back
            // as zeros.
            if (d.digits.size() <= integerDigits) {
                text += d.digits + std::string(integerDigits - d.digits.size(), '0');
            } else {
                text += d.digits.substr(0, integerDigits);
                text += separator;
                text += d.digits.substr(integerDigits);
            }
        } else {
            // Exponent -3 with digits "125" needs two zeros after the separator: 0.00125.
            text += '0';
            text += separator;
            text += std::string(static_cast<std::size_t>(-e - 1), '0') + d.digits;
        }
    } else {
        text += d.digits[0];
        if (d.digits.size() > 1) {
            text += separator;
            text += d.digits.substr(1);
        }
        text += 'E';
        text += std::to_string(e);
    }
    return text;
}

std::string FormatExponent4(long double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    const char separator = FormatSettings().DecimalSeparator;
    const TDecimal d = ToDecimal(value, 4);
    const int e = value == 0 ? 0 : d.exponent;
    char exponent[16];
    // The sign is printed apart, as %04d would count a minus among its four places; -19 gives
    // "-0019".
    std::snprintf(exponent, sizeof exponent, "%c%04d", e < 0 ? '-' : '+', std::abs(e));
    std::string text = d.negative ? "-" : "";
    text += d.digits[0];
    text += separator;
    text += d.digits.substr(1);
    text += 'E';
    text += exponent;
    return text;
}

std::string FormatFixed0(long double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    // Rounded before the width test, so that 999999999.5 counts as ten digits and takes the
    // exponent form.
    const long double rounded = std::round(value);
    if (std::fabs(rounded) >= 1e9L) {
        // Too wide for nine digits: d.ddddddddE+n.
        const TDecimal d = ToDecimal(value, 9);
        std::string text = d.negative ? "-" : "";
        text += d.digits[0];
        text += FormatSettings().DecimalSeparator;
        text += d.digits.substr(1);
        text += 'E';
        text += d.exponent < 0 ? '-' : '+';
        text += std::to_string(std::abs(d.exponent));
        return text;
    }
    char buffer[32];
    // A value that rounds to zero shows as "0", whatever its sign.
    std::snprintf(buffer, sizeof buffer, "%.0Lf", rounded == 0 ? 0.0L : rounded);
    return buffer;
}

}  // namespace platform
