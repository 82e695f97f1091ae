#include "outside/OutsideCode.h"

#include "outside/OutsideErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outside {

namespace {

[[noreturn]] void CalledHere()
{
    static const char message[] =
        "arccos-bench: internal error: a routine from outside was called in the measuring process\n";
    (void)!::write(2, message, sizeof message - 1);
    std::abort();
}

template <class T>
long double StandInX87(T)
{
    CalledHere();
}

template <class T>
T StandInC(T)
{
    CalledHere();
}

template <class T>
TRoutineCallable StandInOf(TRoutineForm form)
{
    if (form == TRoutineForm::X87)
        return X87Callable<T>(StandInX87<T>);
    return CCallable<T>(StandInC<T>);
}

}  // namespace

TRoutineCallable StandInCallable(TRoutineForm form, TPrecision precision)
{
    return ForPrecisionType(precision, [&](auto zero) { return StandInOf<decltype(zero)>(form); });
}

TRoutine OutsideRoutine(const std::string& name, TRoutineKind kind, const std::string& source, TPrecision precision,
                        TRoutineForm form, std::shared_ptr<const TOutsideCode> code)
{
    TRoutine routine;
    routine.Name = name;
    routine.Kind = kind;
    routine.Source = source;
    routine.Callable = StandInCallable(form, precision);
    routine.Code = std::move(code);
    return routine;
}

TRoutineForm FormOf(const TRoutine& routine)
{
    // The alternatives are the three x87 forms, then the three C forms.
    return routine.Callable.index() < 3 ? TRoutineForm::X87 : TRoutineForm::C;
}

int SealedCopy(const std::string& file, const std::string& shownName)
{
    const auto fail = [&](const char* what) -> int {
        throw EUsageError("the sequence '" + shownName + "', assembled, cannot be kept: " + what + ": " +
                          std::strerror(errno));
    };
    const int source = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return fail("open");
    const int copy = ::memfd_create("arccos-sequence", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (copy < 0) {
        ::close(source);
        return fail("memfd_create");
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(source);
            ::close(copy);
            return fail("read");
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(copy, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ::close(source);
                ::close(copy);
                return fail("write");
            }
            done += w;
        }
    }
    ::close(source);
    ::fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return copy;
}

}  // namespace outside
