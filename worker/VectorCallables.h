#pragma once
// A vector function's callables in a worker process: called under the
// vector function ABI (outside/VectorCall.h), one argument broadcast to
// every lane where a measurement asks for one result, and each lane its own
// argument where it asks for many (the exhaustive check's blocks). There a
// sample of the calls is made again with the arguments in rotated lane
// positions; where one argument is broadcast to every lane, each lane is
// compared with lane 0. A result that depends on its lane is kept as the
// callable's Fault(), with the lane and the argument, and the measurement
// goes on: the accuracy check reports it as a row of its own, the
// validation passes fail with it.
#include "variants/Routine.h"


namespace worker {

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
