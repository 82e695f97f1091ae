#include "outside/OutsideCode.h"

#include "outside/OutsideErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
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

}  // namespace

TRoutineCallable StandInCallable(TRoutineForm form, TPrecision precision)
{
    // Only the type of `zero` matters; it selects T.
    return ForPrecisionType(precision, [&](auto zero) {
        using T = decltype(zero);
        return FormCallable<T>(form, StandInX87<T>, StandInC<T>);
    });
}

TRoutine OutsideRoutine(const std::string& name, TRoutineKind kind, const std::string& source, TPrecision precision,
                        std::shared_ptr<const TOutsideCode> code)
{
    TRoutine routine;
    routine.Name = name;
    routine.Kind = kind;
    routine.Source = source;
    routine.Callable = StandInCallable(RoutineKindEntry(kind).Form, precision);
    routine.Code = std::move(code);
    return routine;
}

TRoutineForm FormOf(const TRoutine& routine) { return routine.Form(); }

int SealedCopy(const std::string& file, const std::string& shownName)
{
    const int source = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const int copy = ::memfd_create("arccos-sequence", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    struct stat status {};
    bool copied = source >= 0 && copy >= 0 && ::fstat(source, &status) == 0;
    // sendfile may move less than asked and advances both offsets: of 5000 bytes, 4096 moved leave
    // 904. An empty file skips the loop.
    for (off_t left = status.st_size; copied && left > 0;) {
        const ssize_t n = ::sendfile(copy, source, nullptr, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        copied = n > 0;
        left -= n;
    }
    // Saved first, since close may overwrite errno.
    const int error = errno;
    if (source >= 0)
        ::close(source);
    if (!copied) {
        if (copy >= 0)
            ::close(copy);
        throw EUsageError("the sequence '" + shownName + "', assembled, cannot be kept: " + std::strerror(error));
    }
    ::fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    // The caller owns the descriptor, whose offset stands at the end of the copied bytes.
    return copy;
}

}  // namespace outside
