#pragma once
// The exhaustive Single check's arguments in its order: +0 up to 1, then -0
// down to -1, each float's place an index.
#include <bit>
#include <cstdint>

namespace accuracy {

constexpr std::uint64_t SinglePositiveCount = 0x3F800000ull + 1;
constexpr std::uint64_t SingleArgumentCount = 2 * SinglePositiveCount;  // 2,130,706,434

inline float SingleArgument(std::uint64_t index)
{
    const auto bits = index < SinglePositiveCount
                          ? static_cast<std::uint32_t>(index)
                          : static_cast<std::uint32_t>(0x80000000u + (index - SinglePositiveCount));
    return std::bit_cast<float>(bits);
}

struct TSingleRange {
    std::uint64_t First = 0;
    std::uint64_t Count = SingleArgumentCount;
};

}  // namespace accuracy
