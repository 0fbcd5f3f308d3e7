#pragma once

// Blocking pauses with a precise lower bound. The transport takes a Sleeper so that tests can
// count its pauses instead of waiting for them.

#include <chrono>

class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Blocks the calling thread for at least `duration`.
    virtual void pause(std::chrono::nanoseconds duration) = 0;
};

// Sleeps until an absolute deadline on the monotonic clock, so a pause is never shorter than
// asked (signals do not cut it short) and overshoots only by the scheduler's wake-up latency.
// The calling thread's timer slack is reduced to 1 ns on first use to keep that latency small.
class MonotonicSleeper final : public Sleeper {
public:
    void pause(std::chrono::nanoseconds duration) override;
    // The process-wide instance used by default.
    static MonotonicSleeper& instance();
};
