#pragma once

// Blocking pauses with a precise lower bound. The transport takes a Sleeper so that tests can
// count its pauses instead of waiting for them.

#include <atomic>
#include <chrono>
#include <cstdint>

class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Blocks the calling thread for at least `duration`.
    virtual void pause(std::chrono::nanoseconds duration) = 0;
};

// Sleeps until shortly before an absolute deadline on the monotonic clock and spins on that
// clock for the rest, so a pause is never shorter than asked (signals do not cut it short) and,
// when the thread wakes within the margin, overshoots by little more than one clock read. The margin
// before the deadline follows the scheduler's observed wake-up lateness: it settles where about 19
// wake-ups in 20 come before it. The calling thread's timer slack is reduced to 1 ns on first use to
// keep that lateness small. Safe to use from several threads at once.
class MonotonicSleeper final : public Sleeper {
public:
    void pause(std::chrono::nanoseconds duration) override;
    // The process-wide instance used by default.
    static MonotonicSleeper& instance();
    // Current margin between the end of the sleep and the deadline.
    std::chrono::nanoseconds margin() const;

private:
    std::atomic<std::int64_t> marginNanos_{150'000};
};
