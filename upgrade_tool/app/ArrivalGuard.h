#pragma once
// Whether a device arrival may start an automatic run. A keyboard re-enumerates after its
// firmware has been verified; arrivals within kSettleMs of that moment belong to the finished run.
#include <cstdint>

namespace fimbrel {

constexpr int64_t kArrivalSettleMs = 1500;

// Times are milliseconds of one monotonic clock; lastVerificationMs is 0 when there was none.
inline bool arrivalIsOutsideSettleTime(int64_t nowMs, int64_t lastVerificationMs) {
    return lastVerificationMs == 0 || nowMs - lastVerificationMs >= kArrivalSettleMs;
}

}  // namespace fimbrel
