#pragma once
// Where the probing meets the processor. Each probe can be replaced, so the
// probing and everything built on it can run on a recorded processor; an
// empty function puts the real instruction back.
//
// A replacement CPUID answers every leaf it is asked, so it must choose what
// a leaf it does not know returns; the recorded tables of the tests answer
// zeros, as AMD processors do above their maximum leaf.
#include "cpu/CpuidRegs.h"

#include <cstdint>
#include <functional>

namespace cpuprobes {

using TCpuidFunction = std::function<TCpuidRegs(std::uint32_t leaf)>;
using TBooleanProbe = std::function<bool()>;

// ExecuteCpuid asks this one instead of the instruction. It is called from
// the worker threads of the processor-count test as well, so it must be
// safe to call concurrently.
void SetCpuid(TCpuidFunction cpuid);

// HasCpuidInstruction and HasX87Unit answer this instead.
void SetCpuidPresence(TBooleanProbe present);
void SetX87Presence(TBooleanProbe present);

// CheckOsXmmSupport asks this whether the SSE instruction ran without a
// fault.
void SetXmmInstructionRuns(TBooleanProbe runs);

// What CheckOsXmmSupport asks: the installed probe, or the instruction.
bool XmmInstructionRuns();

// All four back to the processor.
void RestoreHardwareProbes();

// The real instructions, whatever is installed above.
TCpuidRegs HardwareCpuid(std::uint32_t leaf);
bool HardwareHasCpuid();
bool HardwareHasX87();
bool HardwareXmmInstructionRuns();

// Runs instruction under a guard that turns SIGILL, SIGSEGV or SIGBUS into
// false; true when it ran through. Meant for start-up, before other threads
// exist, because the guard replaces the process's handlers for a moment.
bool RunsWithoutFault(void (*instruction)());

}  // namespace cpuprobes
