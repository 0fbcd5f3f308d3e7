/*
 * Translates between the native scan codes of window-system key events and HID keyboard usages,
 * through one constexpr table keyed by evdev codes. hidUsageForNativeScanCode subtracts
 * kNativeScanCodeEvdevOffset to reach the evdev code, then searches the table for it.
 * nativeScanCodeForHidUsage searches for the usage and adds the offset back. Both are linear scans
 * over the same rows, so adding a row makes a key known in both directions. A key without a row
 * gives nullopt both ways, for example any media key other than mute and volume.
 */
#include "Helper/KeyloggerScanCodeMap.h"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace {

// One table row pairs an evdev code from linux/input-event-codes.h with the keyboard-page usage it
// becomes. Each evdev code and each usage appears in one row only, which keeps the two lookups
// inverse to each other.
struct ScanCodeUsage {
    std::uint16_t evdevCode;
    std::uint16_t usage;
};

// evdev key code -> HID keyboard usage. One entry per key; both lookups read this table.
constexpr std::array kScanCodeUsages{
    // Letters A-Z (usages 4-29).
    ScanCodeUsage{KEY_A, 0x04},
    ScanCodeUsage{KEY_B, 0x05},
    ScanCodeUsage{KEY_C, 0x06},
    ScanCodeUsage{KEY_D, 0x07},
    ScanCodeUsage{KEY_E, 0x08},
    ScanCodeUsage{KEY_F, 0x09},
    ScanCodeUsage{KEY_G, 0x0A},
    ScanCodeUsage{KEY_H, 0x0B},
    ScanCodeUsage{KEY_I, 0x0C},
    ScanCodeUsage{KEY_J, 0x0D},
    ScanCodeUsage{KEY_K, 0x0E},
    ScanCodeUsage{KEY_L, 0x0F},
    ScanCodeUsage{KEY_M, 0x10},
    ScanCodeUsage{KEY_N, 0x11},
    ScanCodeUsage{KEY_O, 0x12},
    ScanCodeUsage{KEY_P, 0x13},
    ScanCodeUsage{KEY_Q, 0x14},
    ScanCodeUsage{KEY_R, 0x15},
    ScanCodeUsage{KEY_S, 0x16},
    ScanCodeUsage{KEY_T, 0x17},
    ScanCodeUsage{KEY_U, 0x18},
    ScanCodeUsage{KEY_V, 0x19},
    ScanCodeUsage{KEY_W, 0x1A},
    ScanCodeUsage{KEY_X, 0x1B},
    ScanCodeUsage{KEY_Y, 0x1C},
    ScanCodeUsage{KEY_Z, 0x1D},
    // Digits 1-9, 0 (usages 30-39).
    ScanCodeUsage{KEY_1, 0x1E},
    ScanCodeUsage{KEY_2, 0x1F},
    ScanCodeUsage{KEY_3, 0x20},
    ScanCodeUsage{KEY_4, 0x21},
    ScanCodeUsage{KEY_5, 0x22},
    ScanCodeUsage{KEY_6, 0x23},
    ScanCodeUsage{KEY_7, 0x24},
    ScanCodeUsage{KEY_8, 0x25},
    ScanCodeUsage{KEY_9, 0x26},
    ScanCodeUsage{KEY_0, 0x27},
    // Enter to slash (usages 40-56). The ISO hash key (usage 50) reaches the window system
    // as the backslash key, so it has no entry of its own.
    ScanCodeUsage{KEY_ENTER, 0x28},
    ScanCodeUsage{KEY_ESC, 0x29},
    ScanCodeUsage{KEY_BACKSPACE, 0x2A},
    ScanCodeUsage{KEY_TAB, 0x2B},
    ScanCodeUsage{KEY_SPACE, 0x2C},
    ScanCodeUsage{KEY_MINUS, 0x2D},
    ScanCodeUsage{KEY_EQUAL, 0x2E},
    ScanCodeUsage{KEY_LEFTBRACE, 0x2F},
    ScanCodeUsage{KEY_RIGHTBRACE, 0x30},
    ScanCodeUsage{KEY_BACKSLASH, 0x31},
    ScanCodeUsage{KEY_SEMICOLON, 0x33},
    ScanCodeUsage{KEY_APOSTROPHE, 0x34},
    ScanCodeUsage{KEY_GRAVE, 0x35},
    ScanCodeUsage{KEY_COMMA, 0x36},
    ScanCodeUsage{KEY_DOT, 0x37},
    ScanCodeUsage{KEY_SLASH, 0x38},
    // Caps Lock, F1-F12, Print Screen, Scroll Lock, Pause (usages 57-72).
    ScanCodeUsage{KEY_CAPSLOCK, 0x39},
    ScanCodeUsage{KEY_F1, 0x3A},
    ScanCodeUsage{KEY_F2, 0x3B},
    ScanCodeUsage{KEY_F3, 0x3C},
    ScanCodeUsage{KEY_F4, 0x3D},
    ScanCodeUsage{KEY_F5, 0x3E},
    ScanCodeUsage{KEY_F6, 0x3F},
    ScanCodeUsage{KEY_F7, 0x40},
    ScanCodeUsage{KEY_F8, 0x41},
    ScanCodeUsage{KEY_F9, 0x42},
    ScanCodeUsage{KEY_F10, 0x43},
    ScanCodeUsage{KEY_F11, 0x44},
    ScanCodeUsage{KEY_F12, 0x45},
    ScanCodeUsage{KEY_SYSRQ, 0x46},
    ScanCodeUsage{KEY_SCROLLLOCK, 0x47},
    ScanCodeUsage{KEY_PAUSE, 0x48},
    // Navigation block and arrows (usages 73-82).
    ScanCodeUsage{KEY_INSERT, 0x49},
    ScanCodeUsage{KEY_HOME, 0x4A},
    ScanCodeUsage{KEY_PAGEUP, 0x4B},
    ScanCodeUsage{KEY_DELETE, 0x4C},
    ScanCodeUsage{KEY_END, 0x4D},
    ScanCodeUsage{KEY_PAGEDOWN, 0x4E},
    ScanCodeUsage{KEY_RIGHT, 0x4F},
    ScanCodeUsage{KEY_LEFT, 0x50},
    ScanCodeUsage{KEY_DOWN, 0x51},
    ScanCodeUsage{KEY_UP, 0x52},
    // Num Lock and keypad (usages 83-99).
    ScanCodeUsage{KEY_NUMLOCK, 0x53},
    ScanCodeUsage{KEY_KPSLASH, 0x54},
    ScanCodeUsage{KEY_KPASTERISK, 0x55},
    ScanCodeUsage{KEY_KPMINUS, 0x56},
    ScanCodeUsage{KEY_KPPLUS, 0x57},
    ScanCodeUsage{KEY_KPENTER, 0x58},
    ScanCodeUsage{KEY_KP1, 0x59},
    ScanCodeUsage{KEY_KP2, 0x5A},
    ScanCodeUsage{KEY_KP3, 0x5B},
    ScanCodeUsage{KEY_KP4, 0x5C},
    ScanCodeUsage{KEY_KP5, 0x5D},
    ScanCodeUsage{KEY_KP6, 0x5E},
    ScanCodeUsage{KEY_KP7, 0x5F},
    ScanCodeUsage{KEY_KP8, 0x60},
    ScanCodeUsage{KEY_KP9, 0x61},
    ScanCodeUsage{KEY_KP0, 0x62},
    ScanCodeUsage{KEY_KPDOT, 0x63},
    // Non-US backslash, Application (menu), keypad equal, F13-F24.
    ScanCodeUsage{KEY_102ND, 0x64},
    ScanCodeUsage{KEY_COMPOSE, 0x65},
    ScanCodeUsage{KEY_KPEQUAL, 0x67},
    ScanCodeUsage{KEY_F13, 0x68},
    ScanCodeUsage{KEY_F14, 0x69},
    ScanCodeUsage{KEY_F15, 0x6A},
    ScanCodeUsage{KEY_F16, 0x6B},
    ScanCodeUsage{KEY_F17, 0x6C},
    ScanCodeUsage{KEY_F18, 0x6D},
    ScanCodeUsage{KEY_F19, 0x6E},
    ScanCodeUsage{KEY_F20, 0x6F},
    ScanCodeUsage{KEY_F21, 0x70},
    ScanCodeUsage{KEY_F22, 0x71},
    ScanCodeUsage{KEY_F23, 0x72},
    ScanCodeUsage{KEY_F24, 0x73},
    // Mute and volume on the keyboard page.
    ScanCodeUsage{KEY_MUTE, 0x7F},
    ScanCodeUsage{KEY_VOLUMEUP, 0x80},
    ScanCodeUsage{KEY_VOLUMEDOWN, 0x81},
    // International and language keys (International 1-5, LANG1, LANG2).
    ScanCodeUsage{KEY_KPCOMMA, 0x85},
    ScanCodeUsage{KEY_RO, 0x87},
    ScanCodeUsage{KEY_KATAKANAHIRAGANA, 0x88},
    ScanCodeUsage{KEY_YEN, 0x89},
    ScanCodeUsage{KEY_HENKAN, 0x8A},
    ScanCodeUsage{KEY_MUHENKAN, 0x8B},
    ScanCodeUsage{KEY_HANGEUL, 0x90},
    ScanCodeUsage{KEY_HANJA, 0x91},
    // Modifiers, left then right: Control, Shift, Alt, GUI (usages 0xE0-0xE7).
    ScanCodeUsage{KEY_LEFTCTRL, 0xE0},
    ScanCodeUsage{KEY_LEFTSHIFT, 0xE1},
    ScanCodeUsage{KEY_LEFTALT, 0xE2},
    ScanCodeUsage{KEY_LEFTMETA, 0xE3},
    ScanCodeUsage{KEY_RIGHTCTRL, 0xE4},
    ScanCodeUsage{KEY_RIGHTSHIFT, 0xE5},
    ScanCodeUsage{KEY_RIGHTALT, 0xE6},
    ScanCodeUsage{KEY_RIGHTMETA, 0xE7},
};

}  // namespace

std::optional<std::uint16_t> hidUsageForNativeScanCode(std::uint32_t nativeScanCode) {
    // Codes below the offset return nullopt before the subtraction, which on an unsigned 32-bit
    // value would wrap around.
    if (nativeScanCode < kNativeScanCodeEvdevOffset) {
        return std::nullopt;
    }
    // Worked example: KEY_A plus the offset becomes KEY_A here, which matches the row for usage
    // 0x04. A result above the 16-bit range can never equal a widened evdevCode, so it falls
    // through to nullopt.
    const std::uint32_t evdev = nativeScanCode - kNativeScanCodeEvdevOffset;
    // All 129 rows may be scanned on each key event; order does not matter, because every code is
    // unique.
    for (const auto& entry : kScanCodeUsages) {
        if (entry.evdevCode == evdev) {
            return entry.usage;
        }
    }
    return std::nullopt;
}

// Usage 0, which observe passes for unknown keys, has no row and gives nullopt, as does 0x32.
// Because each usage has one row, feeding the result back into hidUsageForNativeScanCode returns
// the same usage.
std::optional<std::uint32_t> nativeScanCodeForHidUsage(std::uint16_t usage) {
    for (const auto& entry : kScanCodeUsages) {
        if (entry.usage == usage) {
            return entry.evdevCode + kNativeScanCodeEvdevOffset;
        }
    }
    return std::nullopt;
}
