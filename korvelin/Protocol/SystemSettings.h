#pragma once

#include <cstdint>
#include <string_view>

#include "Protocol/ReportFormat.h"

namespace protocol {

struct SystemSettings {
    bool gameMode = false;
    bool blockAltTab = false;
    bool blockAltF4 = false;
    bool lockWinKey = false;
    std::uint8_t fnMode = 0;     // 0 momentary, 1 toggle
    std::uint8_t sleepTime = 0;  // 0 never, 1 one minute, 2 five minutes, 3 thirty minutes
};

// A stored setting text as the byte it is sent as: a decimal number 0-255, anything else
// (empty, signs, spaces, other characters, larger numbers) 0.
std::uint8_t settingByte(std::string_view stored);

// The system settings data report.
Report buildSystemSettingsReport(const SystemSettings& settings);

}  // namespace protocol
