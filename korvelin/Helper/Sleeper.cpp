#include "Helper/Sleeper.h"

#include <cerrno>
#include <ctime>
#include <sys/prctl.h>

namespace {

constexpr long kNanosPerSecond = 1'000'000'000L;
// Timer slack for the sleeping thread: the kernel may otherwise defer wake-ups by 50 us.
constexpr unsigned long kTimerSlackNanos = 1;

void reduceTimerSlackOnce() {
    thread_local bool done = false;
    if (!done) {
        ::prctl(PR_SET_TIMERSLACK, kTimerSlackNanos, 0, 0, 0);
        done = true;
    }
}

}  // namespace

void MonotonicSleeper::pause(std::chrono::nanoseconds duration) {
    if (duration <= std::chrono::nanoseconds::zero()) return;
    reduceTimerSlackOnce();
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long total = static_cast<long long>(deadline.tv_nsec) + duration.count();
    deadline.tv_sec += static_cast<time_t>(total / kNanosPerSecond);
    deadline.tv_nsec = static_cast<long>(total % kNanosPerSecond);
    // An absolute deadline makes a restart after a signal wait only for the remaining time.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

MonotonicSleeper& MonotonicSleeper::instance() {
    static MonotonicSleeper sleeper;
    return sleeper;
}
