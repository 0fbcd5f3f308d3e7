#pragma once

// Value tables of the key slots and macro events. Each table is the one place a mapping is
// written down; the encoders read it forwards, the virtual keyboard's decoder backwards.

#include <cstdint>
#include <optional>
#include <span>

namespace protocol {

// Slot kinds (byte 0 of a key slot).
enum SlotKind : std::uint8_t {
    kSlotEmpty = 0x00,
    kSlotMouse = 0x01,
    kSlotKeyboard = 0x02,
    kSlotConsumer = 0x03,
    kSlotDisabled = 0x05,
    kSlotMacro = 0x06,
};
// Bytes 1-2 of a disabled key's slot.
inline constexpr std::uint8_t kDisabledSlotByte1 = 0x03;

// Assignment types (macroType of a key assignment record).
inline constexpr int kTypeDefault = 1;
inline constexpr int kTypeDisabled = 2;
inline constexpr int kTypeKeyboard = 3;
inline constexpr int kTypeMacro = 4;
inline constexpr int kTypeMouse = 6;
inline constexpr int kTypeMultimedia = 7;
inline constexpr int kTypeMacShortcut = 8;

// Keyboard functions from this code on are consumer functions (500-517 mapped, above: empty).
inline constexpr int kFirstConsumerFunction = 500;

// HID modifier usages 0xE0-0xE7 and their bits in the modifier byte.
inline constexpr int kFirstModifierUsage = 0xE0;
inline constexpr int kLastModifierUsage = 0xE7;
// The modifier bit of a usage in 0xE0-0xE7, nothing for any other value.
std::optional<std::uint8_t> modifierBit(std::int64_t usage);

// A function code and the two slot bytes that carry it.
struct SlotBytesEntry {
    int code;
    std::uint8_t byte1;
    std::uint8_t byte2;
};

// Mouse functions 1-8 (slot kind 0x01, bytes 1-2).
std::span<const SlotBytesEntry> mouseSlotTable();
// Multimedia functions 1-7 (slot kind 0x03, byte 1; byte 2 is always 0).
std::span<const SlotBytesEntry> multimediaSlotTable();
// Mac shortcuts 1-6 (slot kind 0x02, bytes 1-2 = modifier byte, key usage).
std::span<const SlotBytesEntry> macShortcutSlotTable();

const SlotBytesEntry* findByCode(std::span<const SlotBytesEntry> table, std::int64_t code);
const SlotBytesEntry* findByBytes(std::span<const SlotBytesEntry> table, std::uint8_t byte1,
                                  std::uint8_t byte2);

// Macro event records (record types) and their event tags (event byte 3).
inline constexpr int kRecordDelay = 1;
inline constexpr int kRecordKeyDown = 2;
inline constexpr int kRecordKeyUp = 3;
inline constexpr int kRecordMouseDown = 4;
inline constexpr int kRecordMouseUp = 5;

struct EventTagEntry {
    int recordType;
    std::uint8_t tag;
};
std::span<const EventTagEntry> macroEventTagTable();
std::optional<std::uint8_t> eventTagForRecord(std::int64_t recordType);
std::optional<int> recordTypeForEventTag(std::uint8_t tag);

// Mouse buttons of macro events: record value (1 left, 2 middle, 3 right) -> button bit.
struct MouseButtonEntry {
    int recordValue;
    std::uint8_t bit;
};
std::span<const MouseButtonEntry> mouseButtonTable();
std::optional<std::uint8_t> mouseButtonBit(std::int64_t recordValue);
std::optional<int> mouseButtonRecordValue(std::uint8_t bit);

// The default delay inserted between events recorded without delays, in milliseconds.
inline constexpr int kDefaultEventDelayMs = 10;
inline constexpr std::int64_t kMaxEventDelayMs = 65535;

}  // namespace protocol
