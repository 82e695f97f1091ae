#pragma once
// The memory a worker process shares with the process that supervises it
// (a memfd both map): how far the worker has come, what it is doing, and
// each calling thread's slot (GuardedCall.h). The worker writes; the
// supervisor only reads, so a worker that dies leaves the page as it was
// at its last instruction.
#include "worker/GuardedCall.h"

#include <atomic>
#include <cstdint>

namespace worker {

// Why a worker is ending on its own, recorded before it goes.
enum class TWorkerEnd : std::uint32_t {
    Running = 0,
    Breach = 1,  // a guarded call's check failed
    Signal = 2,  // a fatal signal
    Exit = 3,    // exit() called outside the worker's own end
};

// A stretch of the worker's own that calls the routine unguarded (a timed
// loop): the supervisor allows it Budget milliseconds beyond its limit.
struct TUnguarded {
    std::atomic<std::uint32_t> Active{0};
    std::atomic<std::uint32_t> BudgetMs{0};
};

constexpr int PageSlots = 256;
constexpr std::uint32_t NoSlot = 0xFFFFFFFFu;

struct TWorkerPage {
    // The check's count of arguments done (TRunControl::Done).
    std::atomic<std::uint64_t> Done{0};
    // Bumped by the worker's own steps between calls.
    std::atomic<std::uint64_t> Heartbeat{0};
    std::atomic<std::uint32_t> SlotsTaken{0};
    std::atomic<TWorkerEnd> End{TWorkerEnd::Running};
    // The slot of the thread that ended it (the status says the signal).
    std::atomic<std::uint32_t> EndSlot{NoSlot};
    TUnguarded Unguarded;
    alignas(64) TGuardSlot Slots[PageSlots];
};

}  // namespace worker
