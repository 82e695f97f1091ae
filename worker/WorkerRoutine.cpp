/*
 * Turns a routine from outside into callables a process can use, and carries its description
 * between supervisor and worker. WorkerRoutineOf flattens a TRoutine, Encode and
 * DecodeWorkerRoutine move it through a frame, and LoadCode turns library and symbol into an
 * address. With that address DirectRoutine or GuardedRoutine picks the loader for the kind and
 * builds a TRoutine around its callable. LoadedHere runs the direct path within one process,
 * without a frame.
 */
#include "worker/WorkerRoutine.h"

#include "outside/OutsideCode.h"
#include "outside/RoutineTexts.h"
#include "worker/GuardedCall.h"
#include "worker/VectorCallables.h"

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

namespace worker {

TWorkerRoutine WorkerRoutineOf(const TRoutine& routine)
{
    TWorkerRoutine w;
    w.Name = routine.Name;
    w.Kind = routine.Kind;
    w.Source = routine.Source;
    w.Precision = routine.Precision();
    w.Form = outside::FormOf(routine);
    w.Lanes = routine.Lanes;
    if (routine.Code) {
        // Code held by a descriptor leaves Library empty, which tells the worker to use
        // CodeDescriptor; a path is sent only when there is no descriptor.
        if (routine.Code->Descriptor < 0)
            w.Library = routine.Code->Library;
        w.Symbol = routine.Code->Symbol;
    }
    return w;
}

// The fields carry no tags, so their order and widths must match DecodeWorkerRoutine exactly; a
// change here needs the same change there.
void Encode(TWriter& out, const TWorkerRoutine& routine)
{
    out.Text(routine.Name).U32(static_cast<std::uint32_t>(routine.Kind)).Text(routine.Source);
    out.U32(static_cast<std::uint32_t>(routine.Precision)).U32(static_cast<std::uint32_t>(routine.Form));
    out.Text(routine.Library).Text(routine.Symbol);
    out.U32(static_cast<std::uint32_t>(routine.Lanes));
}

TWorkerRoutine DecodeWorkerRoutine(TReader& in)
{
    TWorkerRoutine w;
    w.Name = in.Text();
    const std::uint32_t kind = in.U32();
    // The bound is tested first because the number then indexes RoutineKinds; a kind that exists
    // but is not from outside is refused as well.
    if (kind >= RoutineKinds.size() || !RoutineKinds[kind].FromOutside)
        throw EMalformedFrame("a routine of no kind a worker loads");
    w.Kind = static_cast<TRoutineKind>(kind);
    w.Source = in.Text();
    const std::uint32_t precision = in.U32();
    const std::uint32_t form = in.U32();
    // Checked before the casts, so that no number outside 0 to 2 for the precision, or 0 to 1 for
    // the form, becomes an enumerator.
    if (precision > 2 || form > 1)
        throw EMalformedFrame("a routine of no precision or form");
    w.Precision = static_cast<TPrecision>(precision);
    w.Form = static_cast<outside::TRoutineForm>(form);
    w.Library = in.Text();
    w.Symbol = in.Text();
    const std::uint32_t lanes = in.U32();
    // One lane passes for every kind. More need a vector function that is not Extended, and a
    // power of two up to 16: 8 lanes of a Single vector function pass, while 3 lanes, or 8 of a
    // sequence, raise.
    if (lanes != 1 && !(w.Kind == TRoutineKind::VectorFunction && w.Precision != TPrecision::Extended &&
                        (lanes == 2 || lanes == 4 || lanes == 8 || lanes == 16)))
        throw EMalformedFrame("a routine of lanes no vector register holds");
    w.Lanes = static_cast<int>(lanes);
    return w;
}

namespace {

template <class T>
TRoutineCallable DirectCallable(outside::TRoutineForm form, const void* address)
{
    // The one address is cast to both pointer types, and the form tells which of them the callable
    // is made from; calling through the other would use the wrong calling convention.
    void* code = const_cast<void*>(address);
    return outside::FormCallable<T>(form, reinterpret_cast<TArcCosFunction<T>>(code),
                                    reinterpret_cast<TLibraryFunction<T>>(code));
}

// One symbol stands for every form and precision (GuardedCall.h).
TRoutineCallable GuardedCallable(outside::TRoutineForm form, TPrecision precision)
{
    switch (precision) {
    case TPrecision::Single:
        return outside::FormCallable<float>(form, ArcCosGuardedCallX87F, ArcCosGuardedCallF);
    case TPrecision::Double:
        return outside::FormCallable<double>(form, ArcCosGuardedCallX87D, ArcCosGuardedCallD);
    case TPrecision::Extended:
        break;
    }
    return outside::FormCallable<long double>(form, ArcCosGuardedCallE, ArcCosGuardedCallE);
}

// The generic lambda's argument serves only for its type, which selects the DirectCallable
// instance for the precision.
TRoutineCallable PlainDirect(const TWorkerRoutine& routine, const void* address)
{
    return ForPrecisionType(routine.Precision,
                            [&](auto zero) { return DirectCallable<decltype(zero)>(routine.Form, address); });
}

// The address goes unused, as the guarded entry points are fixed symbols; the vector loader below
// does pass it on.
TRoutineCallable PlainGuarded(const TWorkerRoutine& routine, const void*)
{
    return GuardedCallable(routine.Form, routine.Precision);
}

TRoutineCallable VectorLoaderDirect(const TWorkerRoutine& routine, const void* address)
{
    return VectorDirect(routine.Precision, routine.Lanes, address);
}

TRoutineCallable VectorLoaderGuarded(const TWorkerRoutine& routine, const void* address)
{
    return VectorGuarded(routine.Precision, routine.Lanes, address);
}

// How a worker makes the callables of a routine of a kind from outside,
// once its library is loaded: the one the timed loops call, from the
// symbol's address, and the one a measurement calls, guarded. A sequence and
// a library function are plain pointers of their form, as any kind without
// a row here is. A source whose code needs more than an address (a vector
// function and its lane count) adds its row: a Direct that makes a
// stateful callable (StatefulCallable, Routine.h) holding the address and
// what its TWorkerRoutine tells, and a Guarded that calls through the guard
// in the same way.
struct TWorkerLoader {
    TRoutineKind Kind;
    TRoutineCallable (*Direct)(const TWorkerRoutine& routine, const void* address);
    TRoutineCallable (*Guarded)(const TWorkerRoutine& routine, const void* address);
};

constexpr TWorkerLoader PlainLoader = {TRoutineKind::Sequence, PlainDirect, PlainGuarded};

constexpr std::array<TWorkerLoader, 3> WorkerLoaders = {{
    {TRoutineKind::Sequence, PlainDirect, PlainGuarded},
    {TRoutineKind::LibraryFunction, PlainDirect, PlainGuarded},
    {TRoutineKind::VectorFunction, VectorLoaderDirect, VectorLoaderGuarded},
}};

// Refuses a kind that is not from outside before searching, so PlainLoader is reached only by an
// outside kind that has no row in the table.
const TWorkerLoader& LoaderOf(TRoutineKind kind)
{
    if (!RoutineKindEntry(kind).FromOutside)
        throw EMalformedFrame(std::string("a ") + RoutineKindWord(kind) + " routine, which no worker loads");
    for (const TWorkerLoader& loader : WorkerLoaders)
        if (loader.Kind == kind)
            return loader;
    return PlainLoader;
}

// Code stays unset in the result; LoadedHere fills it in afterwards.
TRoutine Named(const TWorkerRoutine& w, TRoutineCallable callable)
{
    TRoutine routine;
    routine.Name = w.Name;
    routine.Kind = w.Kind;
    routine.Source = w.Source;
    routine.Callable = callable;
    routine.Lanes = w.Lanes;
    return routine;
}

}  // namespace

TRoutine DirectRoutine(const TWorkerRoutine& routine, const void* address)
{
    return Named(routine, LoaderOf(routine.Kind).Direct(routine, address));
}

std::string LoadCode(const std::string& library, const std::string& symbol, const void*& address)
{
    // RTLD_NOW makes unresolved functions fail here, as a message, and not later in the middle of
    // a call. The handle is never closed, so the address stays valid for as long as the process
    // runs.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        return std::string("its library cannot be loaded: ") + (error ? error : "");
    }
    ::dlerror();
    address = ::dlsym(handle, symbol.c_str());
    if (address == nullptr)
        return "its library has no symbol '" + symbol + "'";
    return {};
}

TRoutine LoadedHere(const TRoutine& routine)
{
    if (!routine.Code)
        return routine;
    // A descriptor is opened through its /proc entry, so descriptor 9 becomes "/proc/self/fd/9"
    // and the code needs no path of its own.
    const std::string library = routine.Code->Descriptor >= 0
                                    ? "/proc/self/fd/" + std::to_string(routine.Code->Descriptor)
                                    : routine.Code->Library;
    const void* address = nullptr;
    const std::string error = LoadCode(library, routine.Code->Symbol, address);
    if (!error.empty())
        throw std::runtime_error("routine " + routine.Name + ": " + error);
    // The description's Library may be empty here, which does no harm: the code is already loaded
    // and DirectRoutine works from the address.
    TRoutine loaded = DirectRoutine(WorkerRoutineOf(routine), address);
    loaded.Code = routine.Code;
    return loaded;
}

TRoutine GuardedRoutine(const TWorkerRoutine& routine, const void* address)
{
    return Named(routine, LoaderOf(routine.Kind).Guarded(routine, address));
}

std::string ArgumentText(TPrecision precision, const unsigned char* argument)
{
    switch (precision) {
    case TPrecision::Single: {
        float x;
        std::memcpy(&x, argument, sizeof x);
        return outside::ShortestText(x);
    }
    case TPrecision::Double: {
        double x;
        std::memcpy(&x, argument, sizeof x);
        return outside::ShortestText(x);
    }
    case TPrecision::Extended:
        break;
    }
    long double x = 0;
    // An x87 extended value has 10 bytes of content, though a long double takes up more; copying
    // sizeof x would read past them. Zeroing x first leaves the padding defined.
    std::memcpy(&x, argument, 10);
    return outside::ShortestText(x);
}

}  // namespace worker
