#pragma once
// The worker process: the program started again (from /proc/self/exe) in
// an internal mode, to measure one routine from outside so that whatever
// the routine does happens to the worker and not to the program. It loads
// the routine, then answers the supervisor's requests (WorkerProcess.h)
// with the same measuring code the program runs for a built-in, every call
// through the guarded call (GuardedCall.h) except those the timed loops
// make, which are checked after each repetition. main dispatches to it
// first thing, as to the check's child.
//
// The command line is internal to the program and may change between
// versions: PROGRAM --internal-worker; the routine comes in the first
// frame.
namespace worker {

bool IsWorker(int argc, char** argv);
int RunWorker(int argc, char** argv);

}  // namespace worker
