/*
 * Turns stored setting texts into bytes and writes the system settings into one 64-byte report
 * ending in the trailer.
 */
#include "Protocol/SystemSettings.h"

namespace protocol {

namespace {
constexpr unsigned kByteMax = 0xFF;
constexpr std::size_t kMaxDigits = 3;
}  // namespace

// The length check rejects "1000" before parsing, so the value never exceeds 999 and cannot
// overflow. "255" gives 255, while "256", "-1" and "" all give 0.
std::uint8_t settingByte(std::string_view stored) {
    if (stored.empty() || stored.size() > kMaxDigits) return 0;
    unsigned value = 0;
    for (const char c : stored) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value > kByteMax ? 0 : static_cast<std::uint8_t>(value);
}

Report buildSystemSettingsReport(const SystemSettings& s) {
    // The report starts zeroed, so byte 0 and every byte not set below are sent as 0.
    Report report{};
    report[kSysGameModeOffset] = s.gameMode ? 1 : 0;
    report[kSysBlockAltTabOffset] = s.blockAltTab ? 1 : 0;
    report[kSysBlockAltF4Offset] = s.blockAltF4 ? 1 : 0;
    report[kSysLockWinOffset] = s.lockWinKey ? 1 : 0;
    report[kSysFnModeOffset] = s.fnMode;
    report[kSysSleepTimeOffset] = s.sleepTime;
    report[kSysTrailerOffset] = kTrailerFirst;
    report[kSysTrailerOffset + 1] = kTrailerSecond;
    return report;
}

}  // namespace protocol
