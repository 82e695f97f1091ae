#include "accuracy/SampleArguments.h"

#include "accuracy/ExactMeasure.h"
#include "accuracy/WorstCaseSearch.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <random>

namespace accuracy {
namespace {

// Uniform in [0, bound], by rejection, so no library mapping is involved.
std::uint64_t UniformUpTo(std::mt19937_64& generator, std::uint64_t bound)
{
    if (bound == ~std::uint64_t(0))
        return generator();
    const std::uint64_t range = bound + 1;
    const std::uint64_t limit = ~std::uint64_t(0) - (~std::uint64_t(0) % range + 1) % range;
    for (;;) {
        const std::uint64_t draw = generator();
        if (draw <= limit)
            return draw % range;
    }
}

// Uniform in bit pattern over [-1, 1]: the pattern of the magnitude over
// those of 0 to 1, then the sign.
template <class T>
T UniformPattern(std::mt19937_64& generator)
{
    T magnitude;
    if constexpr (TPrecisionOf<T>::value == TPrecision::Double) {
        // The patterns of the non-negative doubles up to 1 are consecutive
        // integers, 0 to that of 1.
        magnitude = std::bit_cast<double>(UniformUpTo(generator, 0x3FF0000000000000ull));
    } else {
        // Extended: a biased exponent of 0 (the subnormals) to 16382, below
        // that of 1, and 63 fraction bits below the explicit integer bit,
        // drawn apart: 16383 * 2^63 patterns in all. 1 itself is left to
        // the fixed points of the set.
        const auto exponent = static_cast<std::uint16_t>(UniformUpTo(generator, 16382));
        const std::uint64_t fraction = generator();
        const std::uint64_t significand = (exponent != 0 ? std::uint64_t(1) << 63 : 0) | (fraction >> 1);
        magnitude = 0;
        std::memcpy(&magnitude, &significand, sizeof significand);
        std::memcpy(reinterpret_cast<char*>(&magnitude) + 8, &exponent, sizeof exponent);
    }
    return (generator() & 1) != 0 ? -magnitude : magnitude;
}

template <class T>
T UniformValue(std::mt19937_64& generator)
{
    // 2u - 1 with u = n 2^-64: 2n 2^-64 - 1 = (n - 2^63) 2^-63, exact in
    // long double, then rounded to T. The product by a power of two is
    // exact here (no call to ldexp for each of millions).
    const std::uint64_t n = generator();
    const auto centred = static_cast<long double>(static_cast<std::int64_t>(n ^ (std::uint64_t(1) << 63)));
    return static_cast<T>(centred * 0x1p-63L);
}

template <class T>
T NextUp(T x)
{
    return std::nextafter(x, static_cast<T>(2));
}
template <class T>
T NextDown(T x)
{
    return std::nextafter(x, static_cast<T>(-2));
}

// The parts of the set, each appended in the set's order.
template <class T>
void AppendSweep(std::vector<T>& arguments)
{
    // As the validation steps it.
    T x = -1;
    while (x < 1) {
        arguments.push_back(x);
        x = static_cast<T>(static_cast<long double>(x) + 0.001L);
    }
}

template <class T>
void AppendNearOne(std::vector<T>& arguments)
{
    const int lastBit = SignificandBits<T>;
    for (int step = 0; step < NearOneExponents; ++step) {
        const int p = lastBit - 8 * step;
        for (int k = 0; k < NearOneCount; ++k) {
            const long double offset = std::ldexp(static_cast<long double>(k), -p);
            arguments.push_back(static_cast<T>(1 - offset));
            arguments.push_back(static_cast<T>(-1 + offset));
        }
    }
}

template <class T>
void AppendNeighbours(std::vector<T>& arguments)
{
    arguments.push_back(static_cast<T>(0));
    arguments.push_back(-static_cast<T>(0));
    T up = 0, down = 0;
    for (int i = 0; i < NeighbourCount; ++i) {
        up = NextUp(up);
        down = NextDown(down);
        arguments.push_back(up);
        arguments.push_back(down);
    }
    for (const T centre : {static_cast<T>(0.5), static_cast<T>(-0.5)}) {
        arguments.push_back(centre);
        T above = centre, below = centre;
        for (int i = 0; i < NeighbourCount; ++i) {
            above = NextUp(above);
            below = NextDown(below);
            arguments.push_back(above);
            arguments.push_back(below);
        }
    }
}

template <class T>
void AppendRandom(std::vector<T>& arguments, std::uint64_t samples)
{
    std::mt19937_64 generator(SampleSeed);
    const std::uint64_t patterns = samples / 2;
    for (std::uint64_t i = 0; i < patterns; ++i)
        arguments.push_back(UniformPattern<T>(generator));
    for (std::uint64_t i = patterns; i < samples; ++i)
        arguments.push_back(UniformValue<T>(generator));
}

// The size of the fixed part, counted once.
template <class T>
std::uint64_t FixedArgumentCount()
{
    static const std::uint64_t count = [] {
        std::vector<T> fixed;
        AppendSweep(fixed);
        AppendNearOne(fixed);
        AppendNeighbours(fixed);
        return static_cast<std::uint64_t>(fixed.size());
    }();
    return count;
}

}  // namespace

template <class T>
std::vector<T> SampleArguments(std::uint64_t samples)
{
    std::vector<T> arguments;
    // The fixed part is some 40,000 arguments: reserved with the samples
    // beside it, the set is held once, not grown by doubling.
    arguments.reserve(static_cast<std::size_t>(FixedArgumentCount<T>() + samples));
    AppendSweep(arguments);
    AppendNearOne(arguments);
    AppendNeighbours(arguments);
    AppendRandom(arguments, samples);
    return arguments;
}

template <class T>
std::vector<TClassCount> SampleClasses(std::uint64_t samples)
{
    std::vector<T> part;
    std::vector<TClassCount> classes;
    auto add = [&](TArgumentClass kind) {
        classes.push_back({kind, part.size(), 0});
        part.clear();
    };
    AppendSweep(part);
    add(TArgumentClass::Sweep);
    AppendNearOne(part);
    add(TArgumentClass::HardRegion);
    AppendNeighbours(part);
    add(TArgumentClass::Neighbours);
    classes.push_back({TArgumentClass::Random, samples, 0});
    return classes;
}

template <class T>
std::string SampleMethod(std::uint64_t samples)
{
    const int lastBit = SignificandBits<T>;
    return "the validation sweep's points; 1 - k 2^-p and -1 + k 2^-p for k < " + std::to_string(NearOneCount) +
           " at p = " + std::to_string(lastBit) + ", " + std::to_string(lastBit - 8) + ", ..., " +
           std::to_string(lastBit - 8 * (NearOneExponents - 1)) + "; " + std::to_string(NeighbourCount) +
           " neighbours each side of 0 and +-0.5; " + std::to_string(samples / 2) + " uniform in bit pattern and " +
           std::to_string(samples - samples / 2) + " uniform in value over [-1, 1] (mt19937_64, seed " +
           std::to_string(SampleSeed) + "); " + SearchMethod<T>() + "; every one measured with MPFR";
}

template std::vector<double> SampleArguments<double>(std::uint64_t);
template std::vector<long double> SampleArguments<long double>(std::uint64_t);
template std::vector<TClassCount> SampleClasses<double>(std::uint64_t);
template std::vector<TClassCount> SampleClasses<long double>(std::uint64_t);
template std::string SampleMethod<double>(std::uint64_t);
template std::string SampleMethod<long double>(std::uint64_t);

}  // namespace accuracy
