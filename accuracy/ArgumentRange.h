#pragma once
// A range of bit patterns of one precision, every argument whose pattern
// lies in it measured: the exhaustive check of a stretch of Double or
// Extended (or of Single, by the Single check's argument index), and the
// K-th of N equal parts of it, for a check split across machines.
//
// A pattern is the argument's bits as an unsigned integer: 8 hex digits for
// Single, 16 for Double, 20 for Extended (sign, exponent, then the 64-bit
// significand with its explicit integer bit). Every value in a range lies
// in [-1, 1]: a range that holds a pattern of a larger magnitude or of a NaN
// is refused, as it would cross from one sign's half to the other through
// them. An Extended range skips the patterns that are no value of the
// format (unnormals, pseudo-denormals), which the check counts apart.
#include "accuracy/SingleOrder.h"
#include "variants/Precision.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace accuracy {

using TPattern = unsigned __int128;

// A range of more arguments than this would not end in a year.
constexpr std::uint64_t MaxRangeArguments = std::uint64_t(1) << 48;

// The K-th (1-based) of N equal parts of an index range: indices
// [(K-1) Count / N, K Count / N), rounded down, so that the N parts tile it.
struct TSlice {
    std::uint64_t K = 1;
    std::uint64_t N = 1;
    bool Whole() const { return N == 1; }
};

// "K/N" with 1 <= K <= N <= MaxSlices.
constexpr std::uint64_t MaxSlices = 1000000;
std::optional<TSlice> ParseSlice(const std::string& text);
std::string SliceText(TSlice slice);

// The part of [0, count) the slice takes.
struct TIndexSpan {
    std::uint64_t First = 0;
    std::uint64_t Count = 0;
};
TIndexSpan SliceOf(std::uint64_t count, TSlice slice);

// The arguments of a range, by index in pattern order, of a slice of it.
class TArgumentRange {
public:
    TPrecision Precision() const { return precision_; }
    TPattern From() const { return from_; }
    TPattern To() const { return to_; }
    // The arguments of the whole range, and the patterns in it that are no
    // value (Extended only).
    std::uint64_t Arguments() const { return arguments_; }
    TPattern Skipped() const { return (to_ - from_ + 1) - arguments_; }
    // The pattern of the index-th argument, index < Arguments().
    TPattern PatternAt(std::uint64_t index) const;
    // The range's place in the exhaustive Single check's order (Single).
    TSingleRange SingleIndices() const;
    // "3FEFFFFFF0000000:3FEFFFFFFFFFFFFF", in the precision's digits.
    std::string Text() const;

    // FROM:TO for the precision, or the error (the whole message after
    // "--range "); a ParseRange that succeeds holds at least one argument.
    static std::optional<TArgumentRange> Parse(const std::string& text, TPrecision precision, std::string& error);

private:
    // Stretches of patterns that are values, in order, each with the
    // arguments before it.
    struct TStretch {
        TPattern First;
        std::uint64_t Before;
        std::uint64_t Count;
    };
    TPrecision precision_ = TPrecision::Double;
    TPattern from_ = 0, to_ = 0;
    std::uint64_t arguments_ = 0;
    std::vector<TStretch> stretches_;
};

// The pattern's digits in the precision's width, upper case.
std::string PatternText(TPattern pattern, TPrecision precision);

template <class T>
T ArgumentOfPattern(TPattern pattern);

}  // namespace accuracy
