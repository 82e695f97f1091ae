#pragma once
// The rate of the core's own clock, for cycles per call that are core
// cycles. The time-stamp counter ticks at a fixed rate of its own, which is
// the core's only while the core happens to run at it (here about two thirds
// of it). Where the processor's cycle counter can be read (perf_event_open),
// it counts the cycles of a busy window; where it cannot (a guest without
// hardware counters), a chain of dependent integer adds, one core cycle
// each, counts them instead.
#include <cstdint>
#include <optional>
#include <vector>

enum class TCoreClockMethod { AddChain, CycleCounter };

// "dependent-add chain", "hardware cycle counter (perf_event_open)".
const char* CoreClockMethodText(TCoreClockMethod method);

struct TCoreClock {
    double Hz = 0;
    TCoreClockMethod Method = TCoreClockMethod::AddChain;
};

// One busy window: the cycles it took and its length in nanoseconds.
struct TClockWindow {
    double Cycles = 0;
    double Nanoseconds = 0;
};

// The median of the windows' rates (cycles per second); windows of no
// length are left out, and none at all give 0.
double MedianClockHz(const std::vector<TClockWindow>& windows);

// The processor's count of this thread's core cycles in user mode, while
// it is open. Not available where the kernel offers no such counter.
class TCycleCounter {
public:
    TCycleCounter();
    ~TCycleCounter();
    TCycleCounter(const TCycleCounter&) = delete;
    TCycleCounter& operator=(const TCycleCounter&) = delete;

    bool Available() const { return fd_ >= 0; }
    // The count so far; nothing when it cannot be read.
    std::optional<std::uint64_t> Read() const;

private:
    int fd_ = -1;
};

// `count` windows of about `windowSeconds` each, by the cycle counter where
// it is available, otherwise by the add chain.
std::vector<TClockWindow> MeasureClockWindows(int count, double windowSeconds, TCoreClockMethod& method);

// The same windows' median rate, and the method that counted them.
TCoreClock MeasureCoreClock(int count = 5, double windowSeconds = 0.01);

// The core's clock over a run: five windows of 10 ms when made, five more
// at Finish, so that a drift over the run meets the figure from both ends;
// Finish gives their median rate. Should the counter stop reading in
// between, the later windows alone count, by the adds: one method for all.
class TCoreClockSpan {
public:
    TCoreClockSpan();
    TCoreClock Finish();

private:
    TCoreClockMethod method_ = TCoreClockMethod::AddChain;
    std::vector<TClockWindow> windows_;
};
