#pragma once

#include <cstdint>

#include "Protocol/ReportFormat.h"

namespace protocol {

// A command report: 0x04, the command code, `flag` in byte 2 (the system-settings download
// keeps it set for all its later commands), and the number of data reports that follow.
Report buildCommandReport(std::uint8_t code, std::uint8_t dataReports, std::uint8_t flag = 0);

// A value clamped into one byte.
std::uint8_t clampToByte(std::int64_t value);

}  // namespace protocol
