#pragma once
// The facts of the three stored formats that per-precision code is written
// once over: a template on float, double or long double reads them here.
#include "variants/Precision.h"

#include <limits>
#include <type_traits>

template <class T>
struct TPrecisionTraits {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, long double>);

    static constexpr TPrecision Precision = TPrecisionOf<T>::value;
    // "Single", "Double" or "Extended".
    static constexpr const char* Word = PrecisionWord(Precision);
    // 24, 53, 64: the significand with its leading bit (explicit in Extended).
    static constexpr int SignificandBits = std::numeric_limits<T>::digits;
    // The exponents e of the normal numbers 2^e: -126 to 127, -1022 to 1023,
    // -16382 to 16383.
    static constexpr int MinExponent = std::numeric_limits<T>::min_exponent - 1;
    static constexpr int MaxExponent = std::numeric_limits<T>::max_exponent - 1;
    // The smallest subnormal is 2^MinSubnormalExponent: -149, -1074, -16445.
    static constexpr int MinSubnormalExponent = MinExponent - (SignificandBits - 1);
    // Significant decimal digits that tell every value from its neighbours:
    // 9, 17, 21.
    static constexpr int DecimalDigits = std::numeric_limits<T>::max_digits10;
    // Hexadecimal digits of the bit pattern: 8, 16, and 20 for the 80 bits
    // of Extended (sign and exponent, then the significand).
    static constexpr int HexWidth = std::is_same_v<T, long double> ? 20 : 2 * static_cast<int>(sizeof(T));
};
