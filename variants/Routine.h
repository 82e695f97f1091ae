#pragma once
// One routine the program can measure: its name, precision, where it comes
// from and how it is called. A routine has one of two forms: the x87 form of
// the built-in sequences, which returns its result unrounded in ST(0)
// (long double f(T)), and the C form of a library function, which returns a
// T (float f(float), double f(double), long double f(long double)). It is
// called either through a plain function pointer, which the timed loops and
// the exhaustive check call directly, or through a callable that carries
// state of its own (TStatefulCall), for a source whose code needs more than
// an address. The precision follows from the callable, so the two cannot
// disagree.
#include "variants/Precision.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

enum class TRoutineKind { BuiltIn, CLibrary, Sequence, LibraryFunction, VectorFunction };

// How a routine hands back its result: unrounded in ST(0), or as a T.
enum class TRoutineForm { X87, C };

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
    // The form its code has: what the child's check calls it as and
    // expects back, and what a worker's callable of it takes.
    TRoutineForm Form;
};

inline constexpr std::array<TRoutineKindEntry, 5> RoutineKinds = {{
    {TRoutineKind::BuiltIn, "built-in", false, TRoutineForm::X87},
    {TRoutineKind::CLibrary, "C library", false, TRoutineForm::C},
    {TRoutineKind::Sequence, "sequence", true, TRoutineForm::X87},
    {TRoutineKind::LibraryFunction, "library function", true, TRoutineForm::C},
    // Of the C form lane by lane: its callables take one argument and give
    // lane 0's result with the argument in every lane; the exhaustive check
    // fills the lanes with arguments of their own.
    {TRoutineKind::VectorFunction, "vector function", true, TRoutineForm::C},
}};

constexpr const TRoutineKindEntry& RoutineKindEntry(TRoutineKind kind)
{
    return RoutineKinds[static_cast<std::size_t>(kind)];
}

// "built-in", "C library", "sequence", "library function".
constexpr const char* RoutineKindWord(TRoutineKind kind) { return RoutineKindEntry(kind).Word; }

template <class T>
using TLibraryFunction = T (*)(T x);

// A routine's callable with state of its own: a vector function called
// lane by lane holds the vector function and its lane count, say. It
// returns what a caller of its form receives, widened exactly (the
// unrounded ST(0) of the x87 form, the T of the C form). The exhaustive
// check calls one from several threads at once, so whatever it changes
// when called it guards itself.
template <class T>
class TStatefulCall {
public:
    explicit TStatefulCall(TRoutineForm form) : form_(form) {}
    virtual ~TStatefulCall() = default;
    TStatefulCall(const TStatefulCall&) = delete;
    TStatefulCall& operator=(const TStatefulCall&) = delete;

    virtual long double operator()(T x) const = 0;
    TRoutineForm Form() const { return form_; }

    // The arguments one call of its code takes: more than 1 for a vector
    // function, whose Calls then gives every lane an argument of its own.
    virtual int Lanes() const { return 1; }
    // results[i] what the routine gives at x[i], *done raised by one as
    // each result is in; one call at a time unless the code takes more.
    virtual void Calls(const T* x, long double* results, std::size_t count, std::size_t* done) const
    {
        for (std::size_t i = 0; i < count; ++i, ++*done)
            results[i] = (*this)(x[i]);
    }
    // A fault the calls found and went on past (a vector function's result
    // that depends on its lane), to be reported beside the figures; empty
    // when none was.
    virtual std::string Fault() const { return {}; }

private:
    TRoutineForm form_;
};

// How a routine of precision T is called: one of the two plain pointers,
// or its state. The timed loops and the exhaustive check call the plain
// pointers directly and a stateful call through loops of its own.
template <class T>
struct TCallableOf {
    // Also for a stand-in without a function, which only tells the form
    // and the precision.
    TRoutineForm Form = TRoutineForm::X87;
    TArcCosFunction<T> X87 = nullptr;
    TLibraryFunction<T> C = nullptr;
    std::shared_ptr<const TStatefulCall<T>> State;
};

// The two forms of Extended have the same type, long double f(long double):
// each form is wrapped so that the callable tells them apart.
template <class T>
struct TX87Callable {
    TArcCosFunction<T> Function;
};
template <class T>
struct TCCallable {
    TLibraryFunction<T> Function;
};

// A routine's callable: its precision (whichever alternative holds it),
// its form, and a plain pointer or the state it is called through.
class TRoutineCallable {
public:
    TRoutineCallable() : of_(TCallableOf<float>{}) {}
    template <class T>
    TRoutineCallable(TX87Callable<T> f) : of_(TCallableOf<T>{TRoutineForm::X87, f.Function, nullptr, nullptr})
    {
    }
    template <class T>
    TRoutineCallable(TCCallable<T> f) : of_(TCallableOf<T>{TRoutineForm::C, nullptr, f.Function, nullptr})
    {
    }
    // The state is never null.
    template <class T>
    TRoutineCallable(std::shared_ptr<const TStatefulCall<T>> state)
        : of_(TCallableOf<T>{state->Form(), nullptr, nullptr, state})
    {
    }

    // The alternatives are listed Single, Double, Extended.
    TPrecision Precision() const { return static_cast<TPrecision>(of_.index()); }
    TRoutineForm Form() const
    {
        return std::visit([](const auto& of) { return of.Form; }, of_);
    }
    // How a routine of precision T is called, or null for another precision.
    template <class T>
    const TCallableOf<T>* Of() const
    {
        return std::get_if<TCallableOf<T>>(&of_);
    }

private:
    std::variant<TCallableOf<float>, TCallableOf<double>, TCallableOf<long double>> of_;
};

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
// StatefulCallable<T, TMyCall>(arguments...): the call made here, held by
// every copy of the routine.
template <class T, class TCall, class... TArguments>
TRoutineCallable StatefulCallable(TArguments&&... arguments)
{
    return std::shared_ptr<const TStatefulCall<T>>(
        std::make_shared<const TCall>(std::forward<TArguments>(arguments)...));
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
    // A vector function's lanes, the arguments it takes in one call; 1 for
    // every other routine.
    int Lanes = 1;
    // Other symbols of the same function, added once under Name.
    std::vector<std::string> Aliases = {};

    TPrecision Precision() const;
    // Added from outside (a sequence, a library function): measured in a
    // worker process, never in the measuring one.
    bool FromOutside() const { return RoutineKindEntry(Kind).FromOutside; }
    // Measured in a worker process: a routine from outside with its code.
    // One without (planted by a test on a callable of this process) is
    // called here.
    bool InWorker() const { return FromOutside() && Code != nullptr; }

    TRoutineForm Form() const { return Callable.Form(); }

    // The callable in the x87 form, a plain pointer, or null when the
    // routine has the C form, state, or another precision.
    template <class T>
    TArcCosFunction<T> X87() const
    {
        const auto* of = Callable.Of<T>();
        return of ? of->X87 : nullptr;
    }
    // The callable in the C form, a plain pointer, or null.
    template <class T>
    TLibraryFunction<T> C() const
    {
        const auto* of = Callable.Of<T>();
        return of ? of->C : nullptr;
    }
    // The callable with state of its own, or null.
    template <class T>
    const TStatefulCall<T>* State() const
    {
        const auto* of = Callable.Of<T>();
        return of ? of->State.get() : nullptr;
    }
};

// Calls a routine of precision T in whichever form it has and returns what
// a caller of that form receives, widened exactly: the unrounded ST(0) of
// the x87 form, the T of the C form. A plain pointer is called as it is;
// the state is asked only when the routine has no plain pointer.
template <class T>
class TRoutineCall {
public:
    explicit TRoutineCall(const TRoutine& routine)
        : x87_(routine.X87<T>()),
          c_(routine.C<T>()),
          state_(routine.Callable.Of<T>() ? routine.Callable.Of<T>()->State : nullptr),
          unrounded_(routine.Form() == TRoutineForm::X87)
    {
    }
    // Lets a plain x87 routine stand where a call is expected.
    TRoutineCall(TArcCosFunction<T> x87) : x87_(x87), unrounded_(true) {}

    long double operator()(T x) const
    {
        if (x87_)
            return x87_(x);
        if (c_)
            return static_cast<long double>(c_(x));
        return (*state_)(x);
    }
    // Whether what it returns is unrounded (the x87 form) rather than a T
    // already rounded by the routine itself (the C form).
    bool ReturnsUnrounded() const { return unrounded_; }

private:
    TArcCosFunction<T> x87_ = nullptr;
    TLibraryFunction<T> c_ = nullptr;
    // Shared, so that a call outlives the routine it was made from.
    std::shared_ptr<const TStatefulCall<T>> state_;
    bool unrounded_ = false;
};
