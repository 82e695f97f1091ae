#pragma once
// The run-time errors of the platform layer. Every command runs inside a
// guard in the window that shows what() in a message box, so each message
// is written for the user.
#include <stdexcept>
#include <string>

namespace platform {

// x87 invalid operation, zero divide or overflow inside a command.
class EMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// A routine from outside that ended its measurement the way no routine
// may: its worker process died by a signal, ended without its results, made
// no progress within its limit, or changed the x87 control word or MXCSR.
// The message names the routine, its precision, the measurement and the
// argument. Only that routine's measurement ends: the command measures and
// writes the other rows, marks this one as failed, and exits with status 1.
class ERoutineFailure : public std::runtime_error {
public:
    // The message names the routine and the measurement; the reason is what
    // went wrong alone ("it crashed with signal SIGSEGV (…) at x = 0.6").
    explicit ERoutineFailure(const std::string& message, std::string reason = {})
        : std::runtime_error(message), reason_(reason.empty() ? message : std::move(reason))
    {
    }
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// A file that cannot be opened, read, created or written.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises EInOutError: what "path". reason, where the reason is the strerror
// text of code or the text given.
[[noreturn]] void RaiseInOutError(const char* what, const std::string& path, int code);
[[noreturn]] void RaiseInOutError(const char* what, const std::string& path, const std::string& reason);

// A failed operating-system call: "System Error.  Code: %d.\r\n%s".
class EOSError : public std::runtime_error {
public:
    EOSError(int code, const std::string& text);
    int ErrorCode() const { return code_; }

private:
    int code_;
};

// Raises EOSError for errno (or the given code) with its strerror text;
// a code of 0 gives "A call to an OS function failed".
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseOSError(int code);

}  // namespace platform
