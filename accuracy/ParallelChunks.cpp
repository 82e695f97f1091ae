/*
 * Hands out chunk numbers to a fixed group of threads through one shared counter, so a slow chunk
 * holds up only the thread that runs it. The calling thread runs no chunk: it waits under the
 * mutex, polls, then joins the workers before it reads the outcome.
 */
#include "accuracy/ParallelChunks.h"

#include "platform/FloatingPoint.h"

#include <mpfr.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace accuracy {

int UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    // An empty mask or a failed query counts as one processor, so the thread count taken from here
    // is never 0.
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

bool RunChunks(std::size_t count, const TRunControl& control, const std::function<void(std::size_t chunk)>& task)
{
    const int threads = control.Threads > 0 ? control.Threads : UsableProcessorCount();
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> completed{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    int running = threads;

    auto work = [&] {
        platform::Set8087CW(platform::DefaultFpuControlWord);
        try {
            for (;;) {
                if (failed.load(std::memory_order_relaxed) || Cancelled(control))
                    break;
                // Each worker's final draw overshoots: with 10 chunks and 4 threads the counter
                // can reach 14, and numbers from 10 up run nothing.
                const std::size_t chunk = next.fetch_add(1);
                if (chunk >= count)
                    break;
                task(chunk);
                completed.fetch_add(1);
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            // Later exceptions are dropped; the flag keeps other workers from drawing more chunks,
            // but those already running finish.
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
        // MPFR keeps caches per thread (constants, its pool of numbers),
        // which a thread must free itself before it ends; the shared ones
        // are left to the threads still running.
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
        std::lock_guard lock(mutex);
        if (--running == 0)
            finished.notify_all();
    };

    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(work);
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(100));
            if (running > 0 && control.Poll) {
                // Poll runs unlocked, as a worker needs this mutex to sign off.
                lock.unlock();
                control.Poll();
                lock.lock();
            }
        }
    }
    for (auto& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    // Judged by chunks finished, so a cancel arriving after the last one still gives true.
    return completed.load() == count;
}

}  // namespace accuracy
