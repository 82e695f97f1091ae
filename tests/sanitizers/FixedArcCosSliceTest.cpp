// The fixed-point arccos of the Single check, under the undefined-behaviour
// and address sanitizers: its 128-bit Horner products once overflowed a
// signed integer (first at x = 0x3F000002, just above one half), which a
// build without the sanitizer does not show. A slice of the floats, not all
// of them: those around one half, where the central segments meet the
// binades near 1, and a spread over [-1, 1].
#include "accuracy/FixedArcCos.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

using namespace accuracy;

std::vector<float> Slice()
{
    std::vector<float> xs;
    constexpr std::uint32_t Half = 0x3F000000u, One = 0x3F800000u, Sign = 0x80000000u;
    for (std::uint32_t bits = Half - 2048; bits <= Half + 2048; ++bits)
        xs.push_back(std::bit_cast<float>(bits));
    for (std::uint32_t bits = 0; bits <= One; bits += One / 4000)
        xs.push_back(std::bit_cast<float>(bits));
    const std::size_t positive = xs.size();
    for (std::size_t i = 0; i < positive; ++i)
        xs.push_back(std::bit_cast<float>(std::bit_cast<std::uint32_t>(xs[i]) | Sign));
    return xs;
}

TEST(SanitizedFixedArcCos, SliceWithinItsBoundOfMpfr)
{
    const TFixedArcCos& fast = TFixedArcCos::Instance();
    for (const float x : Slice()) {
        const TFixed error = fast(x) - ExactFixedArcCos(x);
        ASSERT_LE(error < 0 ? -error : error, FixedErrorBound) << std::hexfloat << x;
    }
}

}  // namespace
