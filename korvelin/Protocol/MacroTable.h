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

// How much of the keyboard's macro memory a list of macros takes, counted as the download
// decides whether to send it: the size check over the stored event records, and the event
// area of the table (event blocks with their inserted delays, up to the report before the
// trailer). Sizes in bytes.
struct MacroMemoryUse {
    std::int64_t sizeCheckBytes = 0;  // 4 per event record plus 8 per macro
    std::int64_t eventAreaBytes = 0;  // event blocks after the 400 header bytes
    std::size_t macroCount = 0;

    static constexpr std::int64_t kSizeCheckLimit = kMacroSizeCheckLimit;
    // The last report before the trailer report ends at byte 3,136.
    static constexpr std::int64_t kEventAreaLimit =
        static_cast<std::int64_t>(kMacroTableCapacity - kReportSize - kMacroEventsStart);  // 2,736

    // True when the table is sent: both within their limits and at most 100 macros.
    bool fits() const;
    // The fuller of the two, as the bytes used and the limit they are counted against.
    std::int64_t usedBytes() const;
    std::int64_t limitBytes() const;
    // usedBytes as a share of limitBytes, in whole percent rounded up (over 100 when it does
    // not fit).
    int percent() const;
};

MacroMemoryUse macroMemoryUse(std::span<const std::vector<MacroRecord>> macros);

// The events of one macro as sent: each record's event, with a 10 ms delay inserted before a
// non-delay record that follows a non-delay event. Delays are capped at 65,535 ms, other values
// at one byte; records of unknown type (or unknown mouse buttons) give empty events.
std::vector<std::array<std::uint8_t, kMacroEventSize>> encodeMacroEvents(
    std::span<const MacroRecord> records);

// The table for `macros` in list order. Nothing when the table would hold more than 100
// macros or need more than 3,200 bytes (the keyboard's table size).
std::optional<MacroTableImage> buildMacroTable(std::span<const std::vector<MacroRecord>> macros);

}  // namespace protocol
