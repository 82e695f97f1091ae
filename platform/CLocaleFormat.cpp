/*
 * Formats printf arguments with the calling thread switched to the C locale, then restores the
 * thread's previous locale.
 */
#include "platform/CLocaleFormat.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace platform {

std::string FormatInCLocale(const char* format, ...)
{
    // One C locale for the process, made on first use; uselocale switches
    // the calling thread alone.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(c);
    std::va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf uses up its argument list, so a second pass needs its own copy.
    std::va_list again;
    va_copy(again, arguments);
    char small[128];
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    std::string text;
    // The length excludes the terminator: 127 characters fit in small, 128 take a second pass into
    // 129 bytes. A negative length, an error, leaves text empty.
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length >= 0) {
        std::vector<char> big(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        text.assign(big.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    uselocale(previous);
    return text;
}

}  // namespace platform
