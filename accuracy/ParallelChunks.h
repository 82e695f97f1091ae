#pragma once
// Runs the chunks of a check on every processor the process may use. Each
// worker sets the program's x87 control word first, as a thread's control
// word is its own. A chunk's result goes to that chunk's own slot, so what
// the caller merges does not depend on the number of threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace accuracy {

struct TRunControl {
    int Threads = 0;                             // 0: every usable processor
    const std::atomic<bool>* Cancel = nullptr;   // set from any thread to stop
    std::atomic<std::uint64_t>* Done = nullptr;  // arguments finished, added to
    std::function<void()> Poll;                  // called on the caller's thread meanwhile
};

// The processors in the process's affinity mask (sched_getaffinity).
int UsableProcessorCount();

// Calls task(chunk) for every chunk in [0, count) unless cancelled; the
// first exception a task throws is rethrown here after every worker has
// stopped. Returns false when cancelled before all chunks ran.
bool RunChunks(std::size_t count, const TRunControl& control, const std::function<void(std::size_t chunk)>& task);

inline bool Cancelled(const TRunControl& control)
{
    return control.Cancel != nullptr && control.Cancel->load(std::memory_order_relaxed);
}

}  // namespace accuracy
