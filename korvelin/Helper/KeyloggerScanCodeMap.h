#pragma once

#include <cstdint>
#include <optional>

// Native scan codes of key events under X11 and Wayland are xkb key codes: the kernel's
// evdev key code plus 8. This table maps them to USB HID keyboard usages (page 7), the codes
// the keyboard and the key catalogue use.

inline constexpr std::uint32_t kNativeScanCodeEvdevOffset = 8;

// HID usage of the key with this native scan code; nullopt for keys the table does not know.
std::optional<std::uint16_t> hidUsageForNativeScanCode(std::uint32_t nativeScanCode);

// Native scan code of the key with this HID usage; nullopt when no key produces it.
std::optional<std::uint32_t> nativeScanCodeForHidUsage(std::uint16_t usage);
