/*
 * Builds fixed-layout command reports and squeezes wide stored values into a single byte.
 */
#include "Protocol/CommandReport.h"

#include <algorithm>

namespace protocol {

namespace {
constexpr std::int64_t kByteMax = 0xFF;
}

Report buildCommandReport(std::uint8_t code, std::uint8_t dataReports, std::uint8_t flag) {
    Report report{};
    report[kCommandMarkerOffset] = kCommandMarker;
    report[kCommandCodeOffset] = code;
    report[kCommandFlagOffset] = flag;
    report[kCommandDataCountOffset] = dataReports;
    return report;
}

std::uint8_t clampToByte(std::int64_t value) {
    // Out-of-range values saturate rather than wrap: -5 gives 0 and 300 gives 255.
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, kByteMax));
}

}  // namespace protocol
