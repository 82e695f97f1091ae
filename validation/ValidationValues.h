#pragma once
// The numbers that make the three precisions' passes differ, one table per
// type, so each pass is written once as a template over float, double and
// long double.
//
// Every constant is the extended (or single, double) value nearest to the
// number it names. The multiples of pi are written as hexadecimal literals of
// their 64-bit significands, so they are those bits exactly; the tolerances
// are decimal long double literals, which GCC rounds correctly to the
// nearest extended value.
#include <bit>
#include <cstdint>

namespace validation {

// pi, pi/2, pi/3 and 2pi/3 to a 64-bit significand.
inline constexpr long double Pi = 0xC90FDAA22168C235p-62L;
inline constexpr long double HalfPi = 0xC90FDAA22168C235p-63L;
inline constexpr long double ThirdPi = 0x860A91C16B9B2C23p-63L;
inline constexpr long double TwoThirdsPi = 0x860A91C16B9B2C23p-62L;

// The sweep steps every precision by the extended 0.001; only the stored sum
// is rounded to the precision.
inline constexpr long double SweepStep = 0.001L;

template <class T>
struct TValidationValues;

template <>
struct TValidationValues<float> {
    static constexpr long double SweepTolerance = 2E-7L;
    static constexpr long double RoundTripTolerance = 2.7E-5L;
    static constexpr long double ChartScale = 1E7L;
    static constexpr const char* ChartCaption = "Error*1E7";
    // The round trip steps in the precision's own type: 0.0010000000475.
    static constexpr float RoundTripStep = std::bit_cast<float>(std::uint32_t{0x3A83126F});
    // pi/4 rounded to single, 0.785398185253143310546875.
    static constexpr float QuarterPi = std::bit_cast<float>(std::uint32_t{0x3F490FDB});
};

template <>
struct TValidationValues<double> {
    static constexpr long double SweepTolerance = 2.3E-16L;
    static constexpr long double RoundTripTolerance = 2E-14L;
    static constexpr long double ChartScale = 1E15L;
    static constexpr const char* ChartCaption = "Error*1E15";
    static constexpr double RoundTripStep = std::bit_cast<double>(std::uint64_t{0x3F50624DD2F1A9FC});
    static constexpr double QuarterPi = std::bit_cast<double>(std::uint64_t{0x3FE921FB54442D18});
};

template <>
struct TValidationValues<long double> {
    static constexpr long double SweepTolerance = 2.169E-19L;
    static constexpr long double RoundTripTolerance = 2E-17L;
    // 1E19 is below 2^64, so even this scale factor is exact in extended.
    static constexpr long double ChartScale = 1E19L;
    static constexpr const char* ChartCaption = "Error*1E19";
    static constexpr long double RoundTripStep = 0.001L;
    // Exactly a quarter of Pi.
    static constexpr long double QuarterPi = 0xC90FDAA22168C235p-64L;
};

}  // namespace validation
