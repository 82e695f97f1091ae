/*
 * Keeps the routines in one vector and answers queries by walking it in order. A routine is
 * identified by its name together with its precision, so Add refuses a second such pair and Remove
 * looks for the first match. The queries return copies, which share code and state through shared
 * pointers and so stay usable after Remove.
 */
#include "variants/RoutineRegistry.h"

#include "variants/VariantTable.h"

#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

TOutsideCode::~TOutsideCode()
{
    // 0 is a valid descriptor, so only negative values mean none. Copying is deleted, so each
    // descriptor is closed once, when the last routine sharing this code goes.
    if (Descriptor >= 0)
        ::close(Descriptor);
}

TPrecision TRoutine::Precision() const { return Callable.Precision(); }

namespace {

template <class T>
void AddBuiltIns(std::vector<TRoutine>& routines)
{
    for (int i = 0; i < ArcCosVariantCount; ++i)
        routines.push_back(
            {ArcCosVariants[i].Name, TRoutineKind::BuiltIn, "", X87Callable(BuiltInRoutine<T>(i)), nullptr});
}

}  // namespace

TRoutineRegistry::TRoutineRegistry()
{
    // Four rows for each of three precisions fill entries 0 to 11; the C library's three follow at
    // 12 to 14.
    AddBuiltIns<float>(routines_);
    AddBuiltIns<double>(routines_);
    AddBuiltIns<long double>(routines_);
    // The C names, not std::acos: each is one function whose address needs
    // no cast to pick an overload.
    routines_.push_back({"acosf", TRoutineKind::CLibrary, "", CCallable<float>(::acosf), nullptr});
    routines_.push_back({"acos", TRoutineKind::CLibrary, "", CCallable<double>(::acos), nullptr});
    routines_.push_back({"acosl", TRoutineKind::CLibrary, "", CCallable<long double>(::acosl), nullptr});
}

std::vector<TRoutine> TRoutineRegistry::OfPrecision(TPrecision precision) const
{
    std::vector<TRoutine> found;
    for (const TRoutine& routine : routines_)
        if (routine.Precision() == precision)
            found.push_back(routine);
    return found;
}

std::vector<TRoutine> TRoutineRegistry::BuiltIns(TPrecision precision) const
{
    std::vector<TRoutine> found;
    for (const TRoutine& routine : routines_)
        if (routine.Precision() == precision && routine.Kind == TRoutineKind::BuiltIn)
            found.push_back(routine);
    return found;
}

std::vector<TRoutine> TRoutineRegistry::Added(TPrecision precision) const
{
    std::vector<TRoutine> found;
    for (const TRoutine& routine : routines_)
        if (routine.Precision() == precision && routine.FromOutside())
            found.push_back(routine);
    return found;
}

bool TRoutineRegistry::Contains(const std::string& name, TPrecision precision) const
{
    for (const TRoutine& routine : routines_)
        if (routine.Name == name && routine.Precision() == precision)
            return true;
    return false;
}

void TRoutineRegistry::Add(TRoutine routine)
{
    // Checked before the vector is touched, so a refused routine leaves the registry as it was.
    if (Contains(routine.Name, routine.Precision()))
        throw std::invalid_argument("a " + std::string(PrecisionWord(routine.Precision())) + " routine named " +
                                    routine.Name + " is there already");
    routines_.push_back(std::move(routine));
}

void TRoutineRegistry::Remove(const std::string& name, TPrecision precision)
{
    const auto found = std::find_if(routines_.begin(), routines_.end(), [&](const TRoutine& routine) {
        return routine.Name == name && routine.Precision() == precision;
    });
    const std::string what = "a " + std::string(PrecisionWord(precision)) + " routine named " + name;
    if (found == routines_.end())
        throw std::invalid_argument(what + " is not there");
    // The search covers the program's own routines too, so that naming one gets this message
    // instead of the one for an absent routine.
    if (!found->FromOutside())
        throw std::invalid_argument(what + " is the program's own and stays");
    routines_.erase(found);
}

TRoutineRegistry& ArcCosRoutines()
{
    // Built on the first call, and only once even when threads make that call together.
    static TRoutineRegistry registry;
    return registry;
}
