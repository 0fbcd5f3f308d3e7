#pragma once

#include <cstdint>

namespace fimbrel {

// Pauses and the millisecond clock of an upgrade. Injectable so that tests pass virtual
// time; the program uses PreciseTiming.
class Timing {
public:
    virtual ~Timing() = default;
    // Returns after at least ms milliseconds.
    virtual void sleepMs(int ms) = 0;
    // Milliseconds on a monotonic clock (since system start).
    virtual std::uint64_t nowMs() const = 0;
    // Requests (true) or gives back (false) fine timer resolution for a run of short pauses.
    virtual void setFineResolution(bool /*fine*/) {}
};

// Real time. A pause never ends early and overshoots by little: the thread sleeps until
// shortly before the deadline (the margin is the oversleep measured on this machine) and
// then spins on the clock until the deadline has passed.
class PreciseTiming final : public Timing {
public:
    PreciseTiming();
    void sleepMs(int ms) override;
    std::uint64_t nowMs() const override;
    void setFineResolution(bool fine) override;
    // Measured margin in nanoseconds.
    std::int64_t marginNs() const { return marginNs_; }

private:
    std::int64_t marginNs_ = 0;
    unsigned long savedSlackNs_ = 0;
    int savedPolicy_ = 0;
    int savedPriority_ = 0;
    bool realtimeSet_ = false;
    bool fine_ = false;
};

}  // namespace fimbrel
