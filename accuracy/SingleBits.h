#pragma once
// The exhaustive Single check's view of long doubles as integers: their 80
// bits, their order as keys, and the conversions it makes in integers
// rather than through the x87, whose loads and stores of 80 bits would cost
// more than the routines' own calls at every argument.
#include "accuracy/FixedArcCos.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace accuracy::single {

// The 80 bits of a long double.
struct TExtendedBits {
    std::uint64_t Significand;
    std::uint16_t SignAndExponent;
    bool operator==(const TExtendedBits&) const = default;
};
// Read from memory, not from a value: a long double passed by value goes
// through the x87 and a store whose bits an integer load waits for.
inline TExtendedBits BitsAt(const long double& value)
{
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &value, sizeof bits.Significand);
    std::memcpy(&bits.SignAndExponent, reinterpret_cast<const char*>(&value) + 8, sizeof bits.SignAndExponent);
    return bits;
}
// Written as one 16-byte store, which the x87's 10-byte load reads back at
// once; from two narrower stores the load would wait for both to reach the
// cache, a stall of a dozen cycles at every error computed.
inline long double FromBits(std::uint64_t significand, std::uint16_t signAndExponent)
{
    long double value;  // the six bytes beyond the 80 bits are zero
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&value),
                     _mm_set_epi64x(static_cast<long long>(signAndExponent), static_cast<long long>(significand)));
    return value;
}

// A non-negative long double's place among the others, as an integer: its
// exponent above its significand orders them as their values (subnormals
// and zero included). Negative values, where this is used, stand below every
// error, at 0.
using TKey = unsigned __int128;
inline TKey KeyOf(long double value)
{
    if (!(value > 0))
        return 0;
    const TExtendedBits bits = BitsAt(value);
    return (TKey(bits.SignAndExponent & 0x7FFF) << 64) | bits.Significand;
}

// The non-negative long double whose key this is.
inline long double ValueOf(TKey key)
{
    return FromBits(static_cast<std::uint64_t>(key), static_cast<std::uint16_t>(key >> 64));
}

// 2^e as a long double, from its bits (|e| < 16000).
inline long double PowerOfTwo(int e) { return FromBits(std::uint64_t(1) << 63, static_cast<std::uint16_t>(16383 + e)); }

// The position of the highest set bit of a positive value.
inline int TopBit(TFixed value)
{
    const auto u = static_cast<unsigned __int128>(value);
    const auto high = static_cast<std::uint64_t>(u >> 64);
    return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(u));
}

inline TFixed Distance(TFixed a, TFixed b) { return a > b ? a - b : b - a; }

// The key of magnitude 2^scale rounded to nearest (ties to even) in long
// double, in integers: the magnitude's top bit shifted to the top of 128,
// whose high half is the significand and low half the dropped bits.
inline TKey ScaledKey(unsigned __int128 magnitude, int scale)
{
    const auto high = static_cast<std::uint64_t>(magnitude >> 64);
    std::uint64_t significand;
    int bits;
    if (high == 0) {
        const auto low = static_cast<std::uint64_t>(magnitude);
        if (low == 0)
            return 0;
        const int zeros = std::countl_zero(low);
        significand = low << zeros;
        bits = 64 - zeros;
    } else {
        const int zeros = std::countl_zero(high);
        const unsigned __int128 shifted = magnitude << zeros;
        significand = static_cast<std::uint64_t>(shifted >> 64);
        const auto rest = static_cast<std::uint64_t>(shifted);
        constexpr std::uint64_t half = std::uint64_t(1) << 63;
        bits = 128 - zeros;
        if (rest > half || (rest == half && (significand & 1) != 0)) {
            if (++significand == 0) {
                significand = half;
                ++bits;
            }
        }
    }
    return (TKey(static_cast<std::uint16_t>(16383 + bits - 1 + scale)) << 64) | significand;
}

// value 2^scale rounded to nearest (ties to even) in long double, in
// integers: what the conversion of the integer and the exact scaling give.
inline TExtendedBits ScaledExtended(TFixed value, int scale)
{
    const bool negative = value < 0;
    const TKey key =
        ScaledKey(negative ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value), scale);
    return {static_cast<std::uint64_t>(key),
            static_cast<std::uint16_t>(static_cast<std::uint16_t>(key >> 64) | (negative && key != 0 ? 0x8000 : 0))};
}

inline std::uint64_t AbsoluteDifference(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t d = a - b;
    return static_cast<std::int64_t>(d) < 0 ? -d : d;
}

}  // namespace accuracy::single
