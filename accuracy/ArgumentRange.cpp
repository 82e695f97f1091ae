/*
 * Turns FROM:TO text into a counted set of floating-point arguments, finds the argument at an
 * index, and cuts an index range into slices. TArgumentRange::Parse does the checking and builds
 * stretches_, runs of valid patterns with a running count; PatternAt searches them, and
 * ArgumentOfPattern turns the pattern found into a number. Lookups rely on the stretches being in
 * pattern order with no gap in their counts, which Parse establishes. Slices work on plain
 * indices, so SliceOf can split Arguments() without regard to skipped patterns.
 */
#include "accuracy/ArgumentRange.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace accuracy {
namespace {

int DigitsOf(TPrecision precision)
{
    switch (precision) {
    case TPrecision::Single:
        return 8;
    case TPrecision::Double:
        return 16;
    case TPrecision::Extended:
        break;
    }
    return 20;
}

// Four bits a digit put the sign at bit 31 for Single, 63 for Double and 79 for Extended.
TPattern SignOf(TPrecision precision) { return TPattern(1) << (4 * DigitsOf(precision) - 1); }

// The pattern of +1.
TPattern OneOf(TPrecision precision)
{
    switch (precision) {
    case TPrecision::Single:
        return 0x3F800000u;
    case TPrecision::Double:
        return 0x3FF0000000000000ull;
    case TPrecision::Extended:
        break;
    }
    return (TPattern(0x3FFF) << 64) | (TPattern(1) << 63);
}

std::optional<TPattern> ParsePattern(std::string text, TPrecision precision)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.erase(0, 2);
    // The exact width, leading zeros included, refuses a pattern written for another precision and
    // keeps value within 80 bits, so the loop below cannot overflow.
    if (static_cast<int>(text.size()) != DigitsOf(precision))
        return std::nullopt;
    TPattern value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

std::optional<std::uint64_t> ParseWhole(const std::string& text)
{
    // Seven digits reach MaxSlices and cannot overflow. "0" passes here and falls to ParseSlice's
    // lower bound; "007" is refused for its leading zeros.
    if (text.empty() || text.size() > 7 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

}  // namespace

std::optional<TSlice> ParseSlice(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::optional<std::uint64_t> k = ParseWhole(text.substr(0, slash));
    const std::optional<std::uint64_t> n = ParseWhole(text.substr(slash + 1));
    // 1 <= K <= N also rules out N = 0, by which SliceOf divides.
    if (!k || !n || *k < 1 || *k > *n || *n > MaxSlices)
        return std::nullopt;
    return TSlice{*k, *n};
}

std::string SliceText(TSlice slice) { return std::to_string(slice.K) + "/" + std::to_string(slice.N); }

TIndexSpan SliceOf(std::uint64_t count, TSlice slice)
{
    // count < 2^64 and N < 2^20: the products in 128 bits.
    const auto edge = [&](std::uint64_t k) {
        return static_cast<std::uint64_t>(static_cast<unsigned __int128>(count) * k / slice.N);
    };
    // Neighbouring slices compute their shared edge by the same formula, so no index is lost or
    // taken twice: 10 in 3 parts has edges 0, 3, 6, 10 and counts 3, 3, 4. With count below N some
    // slices are empty.
    const std::uint64_t first = edge(slice.K - 1);
    return {first, edge(slice.K) - first};
}

std::string PatternText(TPattern pattern, TPrecision precision)
{
    std::string text(DigitsOf(precision), '0');
    for (auto digit = text.rbegin(); digit != text.rend(); ++digit, pattern >>= 4)
        *digit = "0123456789ABCDEF"[static_cast<unsigned>(pattern & 15)];
    return text;
}

std::string TArgumentRange::Text() const { return PatternText(from_, precision_) + ":" + PatternText(to_, precision_); }

std::optional<TArgumentRange> TArgumentRange::Parse(const std::string& text, TPrecision precision, std::string& error)
{
    const std::string digits = std::to_string(DigitsOf(precision)) + " hex digits";
    const std::size_t colon = text.find(':');
    const std::optional<TPattern> from =
        colon == std::string::npos ? std::nullopt : ParsePattern(text.substr(0, colon), precision);
    const std::optional<TPattern> to =
        colon == std::string::npos ? std::nullopt : ParsePattern(text.substr(colon + 1), precision);
    if (!from || !to) {
        error = "\"" + text + "\" is not FROM:TO, two bit patterns of " + PrecisionWord(precision) + " of " + digits;
        return std::nullopt;
    }
    if (*from > *to) {
        error = text + ": FROM is above TO";
        return std::nullopt;
    }
    // Every value of a sign's half lies in [-1, 1] up to the pattern of
    // one; what follows it (larger magnitudes, infinity, NaNs, then the
    // other sign) is refused at the first such pattern.
    const TPattern sign = SignOf(precision);
    const TPattern one = OneOf(precision);
    const TPattern half = *from & sign;
    std::optional<TPattern> outside;
    // FROM is named when it is itself past one, otherwise the pattern just after one in FROM's
    // half: Single 3F000000:40000000 reports 3F800001. A TO in the other half has passed that
    // pattern too, so an accepted range keeps one sign.
    if ((*from & ~sign) > one)
        outside = *from;
    else if ((*to & sign) != half || (*to & ~sign) > one)
        outside = half | (one + 1);
    if (outside) {
        error = text + ": " + PatternText(*outside, precision) + " is no argument in [-1, 1]";
        return std::nullopt;
    }

    TArgumentRange range;
    range.precision_ = precision;
    range.from_ = *from;
    range.to_ = *to;
    // Clips a run to [FROM, TO], so the loop below can pass whole exponents. Calls must come in
    // rising order, as each stretch records the total so far.
    const auto add = [&](TPattern first, TPattern last) {
        first = std::max(first, *from);
        last = std::min(last, *to);
        if (first > last)
            return;
        const TPattern count = last - first + 1;
        // count has 128 bits, so the sum cannot wrap. One past the limit marks the excess, which
        // ends the exponent loop and becomes an error before the incomplete stretches can be
        // returned.
        if (count > MaxRangeArguments || range.arguments_ + count > MaxRangeArguments)
            range.arguments_ = MaxRangeArguments + 1;
        else {
            range.stretches_.push_back({first, range.arguments_, static_cast<std::uint64_t>(count)});
            range.arguments_ += static_cast<std::uint64_t>(count);
        }
    };
    if (precision != TPrecision::Extended) {
        add(*from, *to);
    } else {
        // By exponent: a denormal's integer bit is clear, every other
        // value's set.
        const TPattern integerBit = TPattern(1) << 63;
        const TPattern significands = ~std::uint64_t(0);
        // exponent still carries the sign in bit 15, hence the mask below. From
        // 3FFEFFFFFFFFFFFFFFFF to 3FFF8000000000000000 this adds two stretches of one argument
        // each and leaves out the 2^63 patterns between.
        for (TPattern exponent = *from >> 64; exponent <= *to >> 64 && range.arguments_ <= MaxRangeArguments;
             ++exponent) {
            const TPattern base = exponent << 64;
            if ((exponent & 0x7FFF) == 0)
                add(base, base | (integerBit - 1));
            else
                add(base | integerBit, base | significands);
        }
    }
    if (range.arguments_ > MaxRangeArguments) {
        error = text + ": more than 2^48 arguments";
        return std::nullopt;
    }
    // Single and Double never get here with 0, as they count at least FROM itself.
    if (range.arguments_ == 0) {
        error = text + ": no extended value in the range (every pattern an unnormal or a pseudo-denormal)";
        return std::nullopt;
    }
    return range;
}

TPattern TArgumentRange::PatternAt(std::uint64_t index) const
{
    // Finds the first stretch that starts beyond index; the one before it holds the argument. With
    // Before values 0 and 1, index 1 gives the second stretch at offset 0.
    const auto stretch = std::upper_bound(stretches_.begin(), stretches_.end(), index,
                                          [](std::uint64_t i, const TStretch& s) { return i < s.Before; });
    if (index >= arguments_ || stretch == stretches_.begin())
        throw std::out_of_range("an argument beyond the range");
    const TStretch& s = *(stretch - 1);
    return s.First + (index - s.Before);
}

TSingleRange TArgumentRange::SingleIndices() const
{
    if (precision_ != TPrecision::Single)
        throw std::logic_error("Single indices of a range of another precision");
    const auto index = [](TPattern pattern) {
        const auto bits = static_cast<std::uint64_t>(pattern);
        // Negative patterns follow the positive ones directly, 80000000 at SinglePositiveCount. As
        // a range keeps one sign, its indices have no gap, and the first one with the count
        // describes them.
        return bits < 0x80000000u ? bits : SinglePositiveCount + (bits - 0x80000000u);
    };
    return {index(from_), arguments_};
}

template <>
double ArgumentOfPattern<double>(TPattern pattern)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(pattern));
}

template <>
float ArgumentOfPattern<float>(TPattern pattern)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
}

template <>
long double ArgumentOfPattern<long double>(TPattern pattern)
{
    long double value = 0;
    const auto significand = static_cast<std::uint64_t>(pattern);
    const auto top = static_cast<std::uint16_t>(pattern >> 64);
    // The x87 format keeps the significand in the low 8 bytes and sign and exponent in the next 2;
    // the rest of a long double is padding.
    std::memcpy(&value, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &top, 2);
    return value;
}

}  // namespace accuracy
