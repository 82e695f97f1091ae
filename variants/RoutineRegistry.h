#pragma once
// Every routine the program knows, in one fixed order: the twelve built-in
// x87 routines (Single, Double, Extended; in each the four variants in their
// radio group's order), the C library's acosf, acos and acosl, then the
// routines added from outside in the order they were given. Measurements
// take their routines from here as values; nothing re-points a routine
// behind their back.
#include "variants/Routine.h"

#include <string>
#include <vector>

class TRoutineRegistry {
public:
    // The built-ins and the C library's routines.
    TRoutineRegistry();
    // Exactly these routines, in this order (tests plant their own).
    explicit TRoutineRegistry(std::vector<TRoutine> routines) : routines_(std::move(routines)) {}

    const std::vector<TRoutine>& Routines() const { return routines_; }

    // In the registry's order, only those of the precision.
    std::vector<TRoutine> OfPrecision(TPrecision precision) const;
    // The four variants of the precision, as its radio group lists them.
    std::vector<TRoutine> BuiltIns(TPrecision precision) const;
    // The routines from outside of the precision.
    std::vector<TRoutine> Added(TPrecision precision) const;

    // Whether a routine of that name and precision is there.
    bool Contains(const std::string& name, TPrecision precision) const;

    // Appends a routine from outside. A name that a routine of the same
    // precision already has is refused with std::invalid_argument.
    void Add(TRoutine routine);

    // Takes a routine from outside out again; the others keep their order.
    // A name no routine from outside of the precision has (a built-in's, the
    // C library's, none) is refused with std::invalid_argument. Its code
    // stays loaded: a copy of the routine taken earlier may still call it.
    void Remove(const std::string& name, TPrecision precision);

private:
    std::vector<TRoutine> routines_;
};

// The program's registry: filled at start-up from the command line, read by
// every measurement after.
TRoutineRegistry& ArcCosRoutines();
