#pragma once
// The latency loops: the benchmark run's passes of seven calls on the same
// variables, but each argument linked to the previous call's result (see
// LatencyChain.h), the first of a pass to the last result of the pass before,
// so that no call can start before the one before it has ended. Kept apart
// from everything else, as the throughput loops are, so that their code can
// be read back with objdump.
#include "variants/Routine.h"

#include <cstdint>

template <class T>
void PlatformChainedLoop(std::uint32_t loopCount);
template <class T>
void VariantChainedLoop(TArcCosFunction<T> routine, std::uint32_t loopCount);
template <class T>
void LibraryChainedLoop(TLibraryFunction<T> routine, std::uint32_t loopCount);
// Through a routine's state, Extended's too in the compiled loop.
template <class T>
void StatefulChainedLoop(const TStatefulCall<T>& routine, std::uint32_t loopCount);

// Extended's loops, in assembly (ExtendedChainedLoop.S): the routine's
// passes through its pointer, and the platform routine's called directly.
// `mask` is the link's zero; all ones make the previous result's
// significand show in the argument.
extern "C" void ExtendedChainedPasses(TArcCosFunction<long double> routine, std::uint32_t loopCount,
                                      std::uint64_t mask);
extern "C" void ExtendedChainedPlatformPasses(std::uint32_t loopCount, std::uint64_t mask);
