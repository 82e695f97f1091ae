/*
 * Formats what a report says about a time limit or a changed floating-point environment, and draws
 * a run's random token and spells it in hex. The functions keep no state between calls.
 */
#include "outside/RoutineTexts.h"

#include "platform/FloatingPoint.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/random.h>

namespace outside {

namespace {

std::string Hex4(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

std::string SecondsText(std::chrono::milliseconds limit)
{
    // Dividing by 1000.0 keeps the fraction: 1250 ms gives "1.25 s", not "1 s".
    return ShortestText(static_cast<double>(limit.count()) / 1000.0) + " s";
}

std::string EnvironmentChange(std::uint16_t controlWordBefore, std::uint16_t controlWordAfter,
                              std::uint32_t mxcsrBefore, std::uint32_t mxcsrAfter)
{
    // XOR leaves the differing bits and the mask drops those that do not count. A control word
    // change returns first, hiding any MXCSR change.
    if (((controlWordBefore ^ controlWordAfter) & platform::FpuControlWordMask) != 0)
        return "it changed the x87 control word from " + Hex4(controlWordBefore & ~0x40u) + " to " +
               Hex4(controlWordAfter);
    if (((mxcsrBefore ^ mxcsrAfter) & platform::MxcsrControlMask) != 0)
        return "it changed MXCSR from " + Hex4(mxcsrBefore) + " to " + Hex4(mxcsrAfter);
    return {};
}

TRunToken NewRunToken()
{
    TRunToken token{};
    std::size_t got = 0;
    while (got < token.size()) {
        // May deliver fewer bytes than asked, so each pass requests the remainder.
        const ssize_t n = ::getrandom(token.data() + got, token.size() - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return sets no errno, hence EIO.
        if (n <= 0)
            throw std::runtime_error(std::string("no random token: ") + std::strerror(n < 0 ? errno : EIO));
        got += static_cast<std::size_t>(n);
    }
    return token;
}

std::string TokenText(const TRunToken& token)
{
    std::string text;
    for (const unsigned char byte : token) {
        char digits[3];
        // The padding keeps two digits per byte: 10 becomes "0a".
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

}  // namespace outside
