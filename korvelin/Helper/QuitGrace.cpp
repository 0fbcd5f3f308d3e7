/*
 * Records one monotonic deadline in a lock-free atomic, so that startQuitGrace can run inside a
 * signal handler; quitGraceOver compares the clock with that deadline.
 */
#include "Helper/QuitGrace.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace {

// Monotonic end of the grace time in nanoseconds; 0 while no quit was asked.
std::atomic<std::int64_t> gQuitDeadline{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "used from a signal handler");

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::int64_t monotonicNow() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
    return static_cast<std::int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

}  // namespace

void startQuitGrace() noexcept {
    const std::int64_t deadline =
        monotonicNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(kQuitGraceTime).count();
    std::int64_t none = 0;
    // This succeeds only while the deadline is still 0, so repeated signals keep the first
    // deadline.
    gQuitDeadline.compare_exchange_strong(none, deadline);
}

bool quitGraceOver() noexcept {
    const std::int64_t deadline = gQuitDeadline.load();
    // A zero deadline means no quit was asked, so the grace time cannot be over.
    return deadline != 0 && monotonicNow() >= deadline;
}
