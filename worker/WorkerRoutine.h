#pragma once
// What a worker process is told of the routine it measures (the Hello
// frame), and how it loads it: the routine as a measurement calls it there,
// through the guarded call, and as the timed loops call it, directly.
#include "outside/RoutineCheck.h"
#include "variants/Routine.h"
#include "worker/Frames.h"

#include <chrono>
#include <string>

namespace worker {

// The descriptors a worker is started with.
constexpr int ResultsDescriptor = 3;   // frames to the supervisor
constexpr int RequestsDescriptor = 4;  // frames from it
constexpr int PageDescriptor = 5;      // the shared page (WorkerPage.h)
constexpr int CodeDescriptor = 6;      // a sequence's shared object, when it has one
// The exhaustive check's fixed-point reference as this process built it
// (TFixedArcCos::Image, a sealed memfd), when the worker is to check Single.
constexpr int ReferenceDescriptor = 7;

struct TWorkerRoutine {
    std::string Name;
    TRoutineKind Kind = TRoutineKind::Sequence;
    std::string Source;
    TPrecision Precision = TPrecision::Single;
    outside::TRoutineForm Form = outside::TRoutineForm::X87;
    // What dlopen is given; empty: the shared object at CodeDescriptor.
    std::string Library;
    std::string Symbol;
    // A vector function's lanes; 1 otherwise.
    int Lanes = 1;
};

TWorkerRoutine WorkerRoutineOf(const TRoutine& routine);

void Encode(TWriter& out, const TWorkerRoutine& routine);
TWorkerRoutine DecodeWorkerRoutine(TReader& in);

// The routine with the callable of its form and precision set to address,
// or to the guarded call of it.
TRoutine DirectRoutine(const TWorkerRoutine& routine, const void* address);
TRoutine GuardedRoutine(const TWorkerRoutine& routine, const void* address);

// Loads the library and finds the symbol: "" and its address, or why not.
std::string LoadCode(const std::string& library, const std::string& symbol, const void*& address);

// The routine from outside loaded into this process and callable here,
// for the tests and benchmarks that hold a worker's figures against the
// same code called directly; the program itself never does. Throws
// std::runtime_error when it cannot be loaded.
TRoutine LoadedHere(const TRoutine& routine);

// The shortest decimal that reads back as the argument at its precision,
// from the bytes a slot holds.
std::string ArgumentText(TPrecision precision, const unsigned char* argument);

}  // namespace worker
