#pragma once
// One routine the program can measure: its name, precision, where it comes
// from and how it is called. A routine has one of two forms: the x87 form of
// the built-in sequences, which returns its result unrounded in ST(0)
// (long double f(T)), and the C form of a library function, which returns a
// T (float f(float), double f(double), long double f(long double)). The
// precision follows from the callable, so the two cannot disagree.
#include "variants/Precision.h"

#include <array>
#include <memory>
#include <string>
#include <variant>

enum class TRoutineKind { BuiltIn, CLibrary, Sequence, LibraryFunction };

// What follows from a routine's kind, in one place: a new source of routines
// is a row here (and its loader in outside/, its option in
// app/RoutineSources.cpp).
struct TRoutineKindEntry {
    TRoutineKind Kind;
    // As --list, the tips and the Routines dialog show it: "sequence".
    const char* Word;
    // Added from outside: checked in a child process before anything calls
    // it, measured in a worker process, never in the measuring one, and
    // removable again.
    bool FromOutside;
};

inline constexpr std::array<TRoutineKindEntry, 4> RoutineKinds = {{
    {TRoutineKind::BuiltIn, "built-in", false},
    {TRoutineKind::CLibrary, "C library", false},
    {TRoutineKind::Sequence, "sequence", true},
    {TRoutineKind::LibraryFunction, "library function", true},
}};

constexpr const TRoutineKindEntry& RoutineKindEntry(TRoutineKind kind)
{
    return RoutineKinds[static_cast<std::size_t>(kind)];
}

// "built-in", "C library", "sequence", "library function".
constexpr const char* RoutineKindWord(TRoutineKind kind) { return RoutineKindEntry(kind).Word; }

template <class T>
using TLibraryFunction = T (*)(T x);

// The two forms of Extended have the same type, long double f(long double):
// each form is wrapped so that the variant tells them apart.
template <class T>
struct TX87Callable {
    TArcCosFunction<T> Function;
};
template <class T>
struct TCCallable {
    TLibraryFunction<T> Function;
};
using TRoutineCallable = std::variant<TX87Callable<float>, TX87Callable<double>, TX87Callable<long double>,
                                      TCCallable<float>, TCCallable<double>, TCCallable<long double>>;

// X87Callable(ArcCosQVSingle), CCallable(::acosf): the precision from the type.
template <class T>
TRoutineCallable X87Callable(TArcCosFunction<T> function)
{
    return TX87Callable<T>{function};
}
template <class T>
TRoutineCallable CCallable(TLibraryFunction<T> function)
{
    return TCCallable<T>{function};
}

// Where a worker process finds the code of a routine from outside: what
// dlopen is given (a path, or a name the dynamic loader looks up), or a
// sealed in-memory copy of an assembled sequence's shared object, and the
// symbol. The measuring process itself never loads it.
struct TOutsideCode {
    std::string Library;
    // A memfd holding the shared object, owned; -1 when Library names it.
    int Descriptor = -1;
    std::string Symbol;

    TOutsideCode() = default;
    TOutsideCode(const TOutsideCode&) = delete;
    TOutsideCode& operator=(const TOutsideCode&) = delete;
    ~TOutsideCode();
};

struct TRoutine {
    std::string Name;
    TRoutineKind Kind = TRoutineKind::BuiltIn;
    // Where it came from, as the user gave it: the sequence file, or
    // LIBRARY:SYMBOL; empty for the built-ins and the C library.
    std::string Source;
    TRoutineCallable Callable = TX87Callable<float>{};
    // For a routine from outside: its code, for the worker that measures
    // it. The callable here then only tells the form and the precision.
    std::shared_ptr<const TOutsideCode> Code;

    TPrecision Precision() const;
    // Added from outside (a sequence, a library function): measured in a
    // worker process, never in the measuring one.
    bool FromOutside() const { return RoutineKindEntry(Kind).FromOutside; }
    // Measured in a worker process: a routine from outside with its code.
    // One without (planted by a test on a callable of this process) is
    // called here.
    bool InWorker() const { return FromOutside() && Code != nullptr; }

    // The callable in the x87 form, or null when the routine has the C form
    // or another precision.
    template <class T>
    TArcCosFunction<T> X87() const
    {
        const auto* f = std::get_if<TX87Callable<T>>(&Callable);
        return f ? f->Function : nullptr;
    }
    // The callable in the C form, or null.
    template <class T>
    TLibraryFunction<T> C() const
    {
        const auto* f = std::get_if<TCCallable<T>>(&Callable);
        return f ? f->Function : nullptr;
    }
};

// Calls a routine of precision T in whichever form it has and returns what
// a caller of that form receives, widened exactly: the unrounded ST(0) of
// the x87 form, the T of the C form.
template <class T>
class TRoutineCall {
public:
    explicit TRoutineCall(const TRoutine& routine) : x87_(routine.X87<T>()), c_(routine.C<T>()) {}
    // Lets a plain x87 routine stand where a call is expected.
    TRoutineCall(TArcCosFunction<T> x87) : x87_(x87) {}

    long double operator()(T x) const { return x87_ ? x87_(x) : static_cast<long double>(c_(x)); }
    // Whether what it returns is unrounded (the x87 form) rather than a T
    // already rounded by the routine itself (the C form).
    bool ReturnsUnrounded() const { return x87_ != nullptr; }

private:
    TArcCosFunction<T> x87_ = nullptr;
    TLibraryFunction<T> c_ = nullptr;
};
