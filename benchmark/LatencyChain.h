#pragma once
// The link that makes each call of a latency pass wait for the result of the
// call before it. The argument is the stored input with the previous result's
// bits ANDed with zero ORed into it: x | (r & 0) is x, bit for bit, whatever
// r holds (NaN, an infinity, -0.0 alike), so both modes compute on exactly the
// same arguments. The zero is one the compiler cannot see, so the AND and the
// OR are really executed, in integer registers, and the processor cannot form
// the argument before the previous result exists.
#include <cstdint>
#include <cstring>

// Zero, opaque to the optimiser.
inline std::uint64_t OpaqueZero()
{
    std::uint64_t zero = 0;
    asm("" : "+r"(zero));
    return zero;
}

inline float ChainedArgument(float input, float previous, std::uint64_t zero)
{
    std::uint32_t a, r;
    std::memcpy(&a, &input, sizeof a);
    std::memcpy(&r, &previous, sizeof r);
    a |= r & static_cast<std::uint32_t>(zero);
    float argument;
    std::memcpy(&argument, &a, sizeof argument);
    return argument;
}

inline double ChainedArgument(double input, double previous, std::uint64_t zero)
{
    std::uint64_t a, r;
    std::memcpy(&a, &input, sizeof a);
    std::memcpy(&r, &previous, sizeof r);
    a |= r & zero;
    double argument;
    std::memcpy(&argument, &a, sizeof argument);
    return argument;
}

// The 64-bit significand carries the link; the sign-and-exponent word is the
// input's as it stands.
inline long double ChainedArgument(long double input, long double previous, std::uint64_t zero)
{
    std::uint64_t a, r;
    std::memcpy(&a, &input, sizeof a);
    std::memcpy(&r, &previous, sizeof r);
    a |= r & zero;
    long double argument = input;
    std::memcpy(&argument, &a, sizeof a);
    return argument;
}
