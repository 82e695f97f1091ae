#include "worker/WorkerRoutine.h"

#include "outside/OutsideCode.h"
#include "worker/GuardedCall.h"

#include <charconv>
#include <dlfcn.h>
#include <stdexcept>
#include <cstring>

namespace worker {

TWorkerRoutine WorkerRoutineOf(const TRoutine& routine)
{
    TWorkerRoutine w;
    w.Name = routine.Name;
    w.Kind = routine.Kind;
    w.Source = routine.Source;
    w.Precision = routine.Precision();
    w.Form = outside::FormOf(routine);
    if (routine.Code) {
        if (routine.Code->Descriptor < 0)
            w.Library = routine.Code->Library;
        w.Symbol = routine.Code->Symbol;
    }
    return w;
}

void Encode(TWriter& out, const TWorkerRoutine& routine)
{
    out.Text(routine.Name).U32(static_cast<std::uint32_t>(routine.Kind)).Text(routine.Source);
    out.U32(static_cast<std::uint32_t>(routine.Precision)).U32(static_cast<std::uint32_t>(routine.Form));
    out.Text(routine.Library).Text(routine.Symbol);
}

TWorkerRoutine DecodeWorkerRoutine(TReader& in)
{
    TWorkerRoutine w;
    w.Name = in.Text();
    w.Kind = static_cast<TRoutineKind>(in.U32());
    w.Source = in.Text();
    const std::uint32_t precision = in.U32();
    const std::uint32_t form = in.U32();
    if (precision > 2 || form > 1)
        throw EMalformedFrame("a routine of no precision or form");
    w.Precision = static_cast<TPrecision>(precision);
    w.Form = static_cast<outside::TRoutineForm>(form);
    w.Library = in.Text();
    w.Symbol = in.Text();
    return w;
}

namespace {

template <class T>
TRoutineCallable DirectCallable(outside::TRoutineForm form, const void* address)
{
    if (form == outside::TRoutineForm::X87)
        return X87Callable<T>(reinterpret_cast<TArcCosFunction<T>>(const_cast<void*>(address)));
    return CCallable<T>(reinterpret_cast<TLibraryFunction<T>>(const_cast<void*>(address)));
}

TRoutineCallable GuardedCallable(outside::TRoutineForm form, TPrecision precision)
{
    const bool x87 = form == outside::TRoutineForm::X87;
    switch (precision) {
    case TPrecision::Single:
        return x87 ? X87Callable<float>(ArcCosGuardedCallX87F) : CCallable<float>(ArcCosGuardedCallF);
    case TPrecision::Double:
        return x87 ? X87Callable<double>(ArcCosGuardedCallX87D) : CCallable<double>(ArcCosGuardedCallD);
    case TPrecision::Extended:
        break;
    }
    // long double f(long double) in both forms: only the alternative differs.
    return x87 ? X87Callable<long double>(ArcCosGuardedCallE) : CCallable<long double>(ArcCosGuardedCallE);
}

TRoutine Named(const TWorkerRoutine& w, TRoutineCallable callable)
{
    TRoutine routine;
    routine.Name = w.Name;
    routine.Kind = w.Kind;
    routine.Source = w.Source;
    routine.Callable = callable;
    return routine;
}

template <class T>
std::string Shortest(T x)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, x);
    return std::string(text, result.ptr);
}

}  // namespace

TRoutine DirectRoutine(const TWorkerRoutine& routine, const void* address)
{
    return Named(routine, ForPrecisionType(routine.Precision, [&](auto zero) {
                     return DirectCallable<decltype(zero)>(routine.Form, address);
                 }));
}

TRoutine LoadedHere(const TRoutine& routine)
{
    if (!routine.Code)
        return routine;
    const std::string library = routine.Code->Descriptor >= 0
                                    ? "/proc/self/fd/" + std::to_string(routine.Code->Descriptor)
                                    : routine.Code->Library;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    const void* address = handle ? ::dlsym(handle, routine.Code->Symbol.c_str()) : nullptr;
    if (address == nullptr)
        throw std::runtime_error("cannot load " + routine.Name + ": " + (::dlerror() ? ::dlerror() : ""));
    TRoutine loaded = DirectRoutine(WorkerRoutineOf(routine), address);
    loaded.Code = routine.Code;
    return loaded;
}

TRoutine GuardedRoutine(const TWorkerRoutine& routine)
{
    return Named(routine, GuardedCallable(routine.Form, routine.Precision));
}

std::string ArgumentText(TPrecision precision, const unsigned char* xmm, const unsigned char* stack)
{
    switch (precision) {
    case TPrecision::Single: {
        float x;
        std::memcpy(&x, xmm, sizeof x);
        return Shortest(x);
    }
    case TPrecision::Double: {
        double x;
        std::memcpy(&x, xmm, sizeof x);
        return Shortest(x);
    }
    case TPrecision::Extended:
        break;
    }
    long double x = 0;
    std::memcpy(&x, stack, 10);
    return Shortest(x);
}

std::string ArgumentText(TPrecision precision, long double x)
{
    switch (precision) {
    case TPrecision::Single:
        return Shortest(static_cast<float>(x));
    case TPrecision::Double:
        return Shortest(static_cast<double>(x));
    case TPrecision::Extended:
        break;
    }
    return Shortest(x);
}

}  // namespace worker
