/*
 * Copies bytes with memcpy between floating-point values and integers, so nothing is converted or
 * rounded; compared through Bits, 0 and -0 differ and a NaN equals itself.
 */
#pragma once
// Bit-level views of the three formats, for tests that compare results
// exactly or build arguments from their patterns.
#include <cstdint>
#include <cstring>

namespace testbits {

inline std::uint32_t Bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}
inline std::uint64_t Bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}
inline float SingleFromBits(std::uint32_t b)
{
    float v;
    std::memcpy(&v, &b, 4);
    return v;
}
inline double DoubleFromBits(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, 8);
    return v;
}

// The significand stores its leading 1 explicitly: 1.0L is 0x3FFF with 0x8000000000000000.
struct Extended {
    std::uint16_t signExponent;
    std::uint64_t significand;
    bool operator==(const Extended&) const = default;
};
inline Extended Bits(long double v)
{
    unsigned char raw[16] = {};
    // Only ten bytes carry the value; the padding after them may hold anything.
    std::memcpy(raw, &v, 10);
    Extended e;
    std::memcpy(&e.significand, raw, 8);
    std::memcpy(&e.signExponent, raw + 8, 2);
    return e;
}
inline long double ExtendedFromBits(std::uint16_t signExponent, std::uint64_t significand)
{
    // Zeroed because the copy of sizeof v bytes below also takes the padding.
    unsigned char raw[16] = {};
    std::memcpy(raw, &significand, 8);
    std::memcpy(raw + 8, &signExponent, 2);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    return v;
}

}  // namespace testbits
