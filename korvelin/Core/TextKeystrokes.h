#pragma once

#include <cstdint>
#include <optional>

namespace korvelin {

// The key that types one character on the US layout, and whether Shift is held for it.
struct Keystroke {
    std::int64_t usage = 0;  // HID keyboard usage
    bool shift = false;

    bool operator==(const Keystroke&) const = default;
};

// HID keyboard usage of the left Shift key.
inline constexpr std::int64_t kUsageLeftShift = 0xE1;

// The keystroke that types `c` (printable ASCII, tab or newline) on the US layout, when the
// keyboard's key catalogue has that key (and Shift, for a shifted character); none otherwise.
std::optional<Keystroke> keystrokeFor(char c);

}  // namespace korvelin
