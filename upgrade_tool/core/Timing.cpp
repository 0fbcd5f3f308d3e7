#include "Timing.h"

#include <algorithm>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

namespace fimbrel {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kNsPerSec = 1'000'000'000;
constexpr int kCalibrationSamples = 8;
constexpr std::int64_t kCalibrationSleepNs = 500'000;
constexpr std::int64_t kMinMarginNs = 50'000;
constexpr std::int64_t kMaxMarginNs = 500'000;
constexpr unsigned long kFineSlackNs = 1;

std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSec + ts.tv_nsec;
}

void sleepUntilNs(std::int64_t deadline) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / kNsPerSec);
    ts.tv_nsec = static_cast<long>(deadline % kNsPerSec);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

}  // namespace

PreciseTiming::PreciseTiming() {
    // The margin is the largest oversleep seen for a short absolute sleep.
    std::int64_t worst = 0;
    for (int i = 0; i < kCalibrationSamples; ++i) {
        const std::int64_t target = monotonicNs() + kCalibrationSleepNs;
        sleepUntilNs(target);
        worst = std::max(worst, monotonicNs() - target);
    }
    marginNs_ = std::clamp(worst, kMinMarginNs, kMaxMarginNs);
}

void PreciseTiming::sleepMs(int ms) {
    if (ms <= 0) return;
    const std::int64_t deadline = monotonicNs() + ms * kNsPerMs;
    if (deadline - marginNs_ > monotonicNs()) sleepUntilNs(deadline - marginNs_);
    // The last stretch is spun on the clock: yielding here could hand the processor away
    // for a whole time slice.
    while (monotonicNs() < deadline) {
    }
}

std::uint64_t PreciseTiming::nowMs() const {
    return static_cast<std::uint64_t>(monotonicNs() / kNsPerMs);
}

void PreciseTiming::setFineResolution(bool fine) {
    // Timer slack is per thread: a fine request narrows how late the kernel may wake us.
    // Where the process is allowed to, the thread also runs under the lowest real-time
    // priority meanwhile, so that a busy machine does not delay its wake-ups by whole time
    // slices; elsewhere the request is silently refused and only the slack changes.
    if (fine && !fine_) {
        const int current = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        savedSlackNs_ = current > 0 ? static_cast<unsigned long>(current) : 0;
        prctl(PR_SET_TIMERSLACK, kFineSlackNs, 0, 0, 0);
        sched_param saved{};
        pthread_getschedparam(pthread_self(), &savedPolicy_, &saved);
        savedPriority_ = saved.sched_priority;
        sched_param realtime{};
        realtime.sched_priority = sched_get_priority_min(SCHED_FIFO);
        realtimeSet_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0;
        fine_ = true;
    } else if (!fine && fine_) {
        if (savedSlackNs_ > 0) prctl(PR_SET_TIMERSLACK, savedSlackNs_, 0, 0, 0);
        if (realtimeSet_) {
            sched_param saved{};
            saved.sched_priority = savedPriority_;
            pthread_setschedparam(pthread_self(), savedPolicy_, &saved);
            realtimeSet_ = false;
        }
        fine_ = false;
    }
}

}  // namespace fimbrel
