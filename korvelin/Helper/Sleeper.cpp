#include "Helper/Sleeper.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/prctl.h>

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// Timer slack for the sleeping thread: the kernel may otherwise defer wake-ups by 50 us.
constexpr unsigned long kTimerSlackNanos = 1;
// Bounds of the spin margin. Below the lower bound a spin saves nothing measurable; lateness
// above the upper bound is the thread losing the processor, which a longer spin cannot help
// and would only burn a core for.
constexpr std::int64_t kMinMarginNanos = 20'000;
constexpr std::int64_t kMaxMarginNanos = 500'000;
// The margin tracks the 95th percentile of wake-up lateness: a wake-up later than the margin
// raises it by 19 steps, an earlier one lowers it by 1 step, so it rests where 19 wake-ups in
// 20 come before it. Measured on a shared 2-core VM, the 90th percentile left more pauses long
// and the 97th spun longer for no gain: the rest of the lateness is whole lost time slices.
constexpr std::int64_t kMarginStepNanos = 2'000;
constexpr std::int64_t kLateWakeSteps = 19;
constexpr std::int64_t kEarlyWakeSteps = 1;

void reduceTimerSlackOnce() {
    thread_local bool done = false;
    if (!done) {
        ::prctl(PR_SET_TIMERSLACK, kTimerSlackNanos, 0, 0, 0);
        done = true;
    }
}

std::int64_t monotonicNanos() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

void sleepUntil(std::int64_t deadlineNanos) {
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(deadlineNanos / kNanosPerSecond);
    deadline.tv_nsec = static_cast<long>(deadlineNanos % kNanosPerSecond);
    // An absolute deadline makes a restart after a signal wait only for the remaining time.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace

void MonotonicSleeper::pause(std::chrono::nanoseconds duration) {
    if (duration <= std::chrono::nanoseconds::zero()) return;
    reduceTimerSlackOnce();
    const std::int64_t start = monotonicNanos();
    const std::int64_t deadline = start + duration.count();
    const std::int64_t margin = marginNanos_.load(std::memory_order_relaxed);
    const std::int64_t wakeTarget = deadline - margin;
    if (wakeTarget > start) {
        sleepUntil(wakeTarget);
        const std::int64_t lateness = monotonicNanos() - wakeTarget;
        const std::int64_t adjusted = lateness > margin ? margin + kLateWakeSteps * kMarginStepNanos
                                                        : margin - kEarlyWakeSteps * kMarginStepNanos;
        // Concurrent pauses may overwrite each other's adjustment; each is one small step.
        marginNanos_.store(std::clamp(adjusted, kMinMarginNanos, kMaxMarginNanos),
                           std::memory_order_relaxed);
    }
    // The last stretch is spun on the clock: sleeping again would wake late once more.
    while (monotonicNanos() < deadline) {
    }
}

std::chrono::nanoseconds MonotonicSleeper::margin() const {
    return std::chrono::nanoseconds(marginNanos_.load(std::memory_order_relaxed));
}

MonotonicSleeper& MonotonicSleeper::instance() {
    static MonotonicSleeper sleeper;
    return sleeper;
}
