#pragma once

// The macro table: 100 four-byte headers, then one event block per macro with events.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Protocol/ReportFormat.h"

namespace protocol {

// One stored macro event (record type and value, in list order).
struct MacroRecord {
    std::int64_t type = 0;   // kRecord*
    std::int64_t value = 0;  // delay in ms, key usage or mouse button
};

struct MacroTableImage {
    std::vector<std::uint8_t> bytes;  // reportCount * 64 bytes, trailer in the last two
    std::size_t reportCount = 0;      // data reports to send
};

// True when the stored events pass the keyboard's size check (4 per event record plus 8 per
// macro, at most 2,500).
bool macroTablePassesSizeCheck(std::int64_t recordCount, std::int64_t macroCount);

// The events of one macro as sent: each record's event, with a 10 ms delay inserted before a
// non-delay record that follows a non-delay event. Delays are capped at 65,535 ms, other values
// at one byte; records of unknown type (or unknown mouse buttons) give empty events.
std::vector<std::array<std::uint8_t, kMacroEventSize>> encodeMacroEvents(
    std::span<const MacroRecord> records);

// The table for `macros` in list order. Nothing when the table would hold more than 100
// macros or need more than 3,200 bytes (the keyboard's table size).
std::optional<MacroTableImage> buildMacroTable(std::span<const std::vector<MacroRecord>> macros);

}  // namespace protocol
