#pragma once
// The worker process: the program started again (from /proc/self/exe) in
// an internal mode, to measure one routine from outside so that whatever
// the routine does happens to the worker and not to the program. It loads
// the routine, then answers the supervisor's requests (WorkerProcess.h)
// with the same measuring code the program runs for a built-in, every call
// through the guarded call (GuardedCall.h) except those the timed loops
// make, which are checked after each repetition.
//
// The command line is internal to the program and may change between
// versions: PROGRAM --internal-worker; the routine comes in the first
// frame.
#include <optional>

namespace worker {

// The program's internal modes, which main runs first thing, right after
// setting the floating-point environment: the check's child (and the
// tools it limits) and the worker. Their status, or nothing when the
// program was started as itself.
std::optional<int> RunInternalMode(int argc, char** argv);

}  // namespace worker
