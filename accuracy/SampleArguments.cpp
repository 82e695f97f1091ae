#include "accuracy/SampleArguments.h"

#include "accuracy/ExactMeasure.h"
#include "accuracy/WorstCaseSearch.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace accuracy {
namespace {

// Uniform in [0, bound], by rejection, so no library mapping is involved.
std::uint64_t UniformUpTo(std::mt19937_64& generator, std::uint64_t bound)
{
    // bound + 1 would wrap to 0 here and become a zero divisor below.
    if (bound == ~std::uint64_t(0))
        return generator();
    const std::uint64_t range = bound + 1;
    // The largest accepted draw, chosen so that the number of accepted draws is a multiple of
    // range. For range 3, 2^64 leaves remainder 1, so limit is 2^64 - 2 and a single value is
    // rejected; a power of two rejects none.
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

// The set as it is built, each argument once: one equal bit for bit to an
// argument already in it is left out (the two zeros are two arguments), so
// that its counts, and the rates made of them, are of distinct arguments.
// An open-addressed table of the arguments' places, at most half full:
// 8 to 16 bytes an argument, where a node-based set would take some 40.
template <class T>
class TDistinctArguments {
public:
    TDistinctArguments(std::vector<T>& arguments, std::uint64_t most) : Arguments(arguments)
    {
        if (most >= std::uint64_t(1) << 31)
            throw std::length_error("too many arguments for the sampled check");
        std::size_t slots = 1024;
        while (slots < 2 * most)
            slots *= 2;
        Places.assign(slots, 0);
    }

    // Starts loading the table's slot where Add(x) looks first: the table
    // is far larger than the caches, and a run of draws hides the wait.
    void Prefetch(T x) const { __builtin_prefetch(&Places[Hash(KeyOf(x)) & (Places.size() - 1)]); }

    // Whether x was new, and so added.
    bool Add(T x)
    {
        const TKey key = KeyOf(x);
        const std::size_t mask = Places.size() - 1;
        for (std::size_t slot = Hash(key) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t place = Places[slot];
            if (place == 0) {
                if (2 * (Arguments.size() + 1) > Places.size())
                    throw std::length_error("more arguments than the sampled check's set was sized for");
                Arguments.push_back(x);
                Places[slot] = static_cast<std::uint32_t>(Arguments.size());
                return true;
            }
            if (KeyOf(Arguments[place - 1]) == key)
                return false;
        }
    }

private:
    // The format's bits alone (a long double's 80, not its padding).
    using TKey = unsigned __int128;
    static TKey KeyOf(T x)
    {
        if constexpr (sizeof(T) == sizeof(std::uint64_t)) {
            return std::bit_cast<std::uint64_t>(x);
        } else {
            std::uint64_t significand;
            std::uint16_t signAndExponent;
            std::memcpy(&significand, &x, sizeof significand);
            std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signAndExponent);
            return (TKey(signAndExponent) << 64) | significand;
        }
    }
    // splitmix64's finalizer of the two halves folded.
    static std::uint64_t Hash(TKey key)
    {
        std::uint64_t z =
            static_cast<std::uint64_t>(key) ^ (static_cast<std::uint64_t>(key >> 64) * 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::vector<T>& Arguments;
    std::vector<std::uint32_t> Places;  // an argument's place and one, 0 for none
};

// The parts of the set, each added in the set's order.
template <class T>
void AppendSweep(TDistinctArguments<T>& arguments)
{
    // As the validation steps it.
    T x = -1;
    while (x < 1) {
        arguments.Add(x);
        x = static_cast<T>(static_cast<long double>(x) + 0.001L);
    }
}

// 1 - k 2^-p for k < 16 is 1 - 2^8 k 2^-(p+8), a point of the finer grid
// too, and 1 and -1 are on every grid: each is counted at its first.
template <class T>
void AppendNearOne(TDistinctArguments<T>& arguments)
{
    const int lastBit = SignificandBits<T>;
    for (int step = 0; step < NearOneExponents; ++step) {
        const int p = lastBit - 8 * step;
        for (int k = 0; k < NearOneCount; ++k) {
            const long double offset = std::ldexp(static_cast<long double>(k), -p);
            arguments.Add(static_cast<T>(1 - offset));
            arguments.Add(static_cast<T>(-1 + offset));
        }
    }
}

template <class T>
void AppendNeighbours(TDistinctArguments<T>& arguments)
{
    arguments.Add(static_cast<T>(0));
    arguments.Add(-static_cast<T>(0));
    T up = 0, down = 0;
    for (int i = 0; i < NeighbourCount; ++i) {
        up = NextUp(up);
        down = NextDown(down);
        arguments.Add(up);
        arguments.Add(down);
    }
    for (const T centre : {static_cast<T>(0.5), static_cast<T>(-0.5)}) {
        arguments.Add(centre);
        T above = centre, below = centre;
        for (int i = 0; i < NeighbourCount; ++i) {
            above = NextUp(above);
            below = NextDown(below);
            arguments.Add(above);
            arguments.Add(below);
        }
    }
}

// count new arguments from draw(), each draw equal to one already in the
// set drawn again. The draws come a block ahead of the additions, whose
// slots they load meanwhile, and a block is never longer than the arguments
// still wanted: the generator gives the draws it gives one at a time, in
// the same order, and no more, so the set is the same.
template <class T, class TDraw>
void AppendDrawn(TDistinctArguments<T>& arguments, std::uint64_t count, TDraw draw)
{
    constexpr std::uint64_t Block = 32;
    T drawn[Block];
    std::uint64_t added = 0;
    while (added < count) {
        const std::uint64_t n = std::min(Block, count - added);
        for (std::uint64_t i = 0; i < n; ++i) {
            drawn[i] = draw();
            arguments.Prefetch(drawn[i]);
        }
        for (std::uint64_t i = 0; i < n; ++i)
            added += arguments.Add(drawn[i]) ? 1 : 0;
    }
}

// samples arguments, each new: a draw equal to an argument already in the
// set is drawn again, so the random part is as many as asked.
template <class T>
void AppendRandom(TDistinctArguments<T>& arguments, std::uint64_t samples)
{
    std::mt19937_64 generator(SampleSeed);
    const std::uint64_t patterns = samples / 2;
    AppendDrawn(arguments, patterns, [&] { return UniformPattern<T>(generator); });
    AppendDrawn(arguments, samples - patterns, [&] { return UniformValue<T>(generator); });
}

// The fixed part, with the size of each of its three parts.
template <class T>
std::vector<T> FixedArguments(std::uint64_t& sweep, std::uint64_t& nearOne, std::uint64_t& neighbours)
{
    // At most the sweep's 2,001 points, the grids' and the neighbours'.
    constexpr std::uint64_t most = 2001 + 2 * NearOneExponents * NearOneCount + 4 * NeighbourCount + 4;
    std::vector<T> fixed;
    TDistinctArguments<T> set(fixed, most);
    AppendSweep(set);
    sweep = fixed.size();
    AppendNearOne(set);
    nearOne = fixed.size() - sweep;
    AppendNeighbours(set);
    neighbours = fixed.size() - sweep - nearOne;
    return fixed;
}

// The size of the fixed part, counted once.
template <class T>
std::uint64_t FixedArgumentCount()
{
    static const std::uint64_t count = [] {
        std::uint64_t sweep, nearOne, neighbours;
        return static_cast<std::uint64_t>(FixedArguments<T>(sweep, nearOne, neighbours).size());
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
    const std::uint64_t count = FixedArgumentCount<T>() + samples;
    arguments.reserve(static_cast<std::size_t>(count));
    TDistinctArguments<T> set(arguments, count);
    AppendSweep(set);
    AppendNearOne(set);
    AppendNeighbours(set);
    AppendRandom(set, samples);
    return arguments;
}

template <class T>
std::vector<TClassCount> SampleClasses(std::uint64_t samples)
{
    std::uint64_t sweep, nearOne, neighbours;
    FixedArguments<T>(sweep, nearOne, neighbours);
    return {{TArgumentClass::Sweep, sweep, 0},
            {TArgumentClass::HardRegion, nearOne, 0},
            {TArgumentClass::Neighbours, neighbours, 0},
            {TArgumentClass::Random, samples, 0}};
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
           std::to_string(SampleSeed) + "), each argument once, in the first of these parts that has it; " +
           SearchMethod<T>() + "; every one measured with MPFR";
}

// The template bodies are in this source, so others can link just the types instantiated here.
template std::vector<double> SampleArguments<double>(std::uint64_t);
template std::vector<long double> SampleArguments<long double>(std::uint64_t);
template std::vector<TClassCount> SampleClasses<double>(std::uint64_t);
template std::vector<TClassCount> SampleClasses<long double>(std::uint64_t);
template std::string SampleMethod<double>(std::uint64_t);
template std::string SampleMethod<long double>(std::uint64_t);

}  // namespace accuracy
