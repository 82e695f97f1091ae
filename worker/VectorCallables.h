#pragma once
// A vector function's callables in a worker process: called under the
// vector function ABI (outside/VectorCall.h), one argument broadcast to
// every lane where a measurement asks for one result, and each lane its own
// argument where it asks for many (the exhaustive check's blocks). There a
// sample of the calls is made again with the arguments in rotated lane
// positions: a result that depends on its lane ends the measurement with
// the lane and the argument.
#include "variants/Routine.h"

#include <stdexcept>

namespace worker {

// A result that depends on the lane it was computed in.
class ELaneFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The callable the timed loops call, straight to the function of `lanes`
// lanes of the precision (Single or Double) at address.
TRoutineCallable VectorDirect(TPrecision precision, int lanes, const void* address);
// The callable a measurement calls: each call's lane 0 argument published in
// the thread's slot, the control word and MXCSR checked after each call.
TRoutineCallable VectorGuarded(TPrecision precision, int lanes, const void* address);

// Whether a block's call with these arguments is made again in rotated
// lanes: about one in a thousand of them, and one in sixty-four near the
// ends, the middle and the half-way points of the domain, where arccos
// implementations switch between their formulas.
bool LanesChecked(std::uint64_t argumentBits, int lanes, long double x);

}  // namespace worker
