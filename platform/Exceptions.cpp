/*
 * Turns error codes and reasons into the exceptions' message texts; the overload of
 * RaiseInOutError that takes a code looks up its text and hands on to the one that takes a reason.
 */
#include "Exceptions.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {
std::string OSErrorMessage(int code, const std::string& text)
{
    return "System Error.  Code: " + std::to_string(code) + ".\r\n" + text;
}
}  // namespace

EOSError::EOSError(int code, const std::string& text) : std::runtime_error(OSErrorMessage(code, text)), code_(code) {}

void RaiseOSError(int code)
{
    if (code == 0)
        throw std::runtime_error("A call to an OS function failed");
    char buffer[256];
    // The GNU strerror_r may return a fixed string and leave buffer untouched, so only its result
    // is used.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    throw EOSError(code, text);
}

void RaiseLastOSError() { RaiseOSError(errno); }

void RaiseInOutError(const char* what, const std::string& path, const std::string& reason)
{
    throw EInOutError(std::string(what) + " \"" + path + "\". " + reason);
}

void RaiseInOutError(const char* what, const std::string& path, int code)
{
    char buffer[256];
    RaiseInOutError(what, path, std::string(strerror_r(code, buffer, sizeof buffer)));
}

}  // namespace platform
