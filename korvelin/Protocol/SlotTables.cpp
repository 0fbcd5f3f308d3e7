/*
 * Holds the constant tables that map key-slot function codes, macro event record types and mouse
 * button record values to their protocol bytes, and exposes them as spans and as lookups in both
 * directions. Each lookup scans its table in order and returns the first match, or null or an
 * empty optional when nothing matches. The encoders use the forward lookups and the decoder uses
 * the reverse ones, so both read the same entries.
 */
#include "Protocol/SlotTables.h"

#include <array>

namespace protocol {

namespace {

constexpr std::array kMouseSlots{
    SlotBytesEntry{1, 0x01, 0x01},  // left click
    SlotBytesEntry{2, 0x01, 0x02},  // right click
    SlotBytesEntry{3, 0x01, 0x04},  // middle click
    SlotBytesEntry{4, 0x01, 0x03},  // double click
    SlotBytesEntry{5, 0x03, 0x01},  // scroll up
    SlotBytesEntry{6, 0x03, 0xFF},  // scroll down
    SlotBytesEntry{7, 0x01, 0x08},  // button 4
    SlotBytesEntry{8, 0x01, 0x10},  // button 5
};

constexpr std::array kMultimediaSlots{
    SlotBytesEntry{1, 0xCD, 0x00},  // play/pause
    SlotBytesEntry{2, 0xB7, 0x00},  // stop
    SlotBytesEntry{3, 0xB6, 0x00},  // previous
    SlotBytesEntry{4, 0xB5, 0x00},  // next
    SlotBytesEntry{5, 0xE9, 0x00},  // volume up
    SlotBytesEntry{6, 0xEA, 0x00},  // volume down
    SlotBytesEntry{7, 0xE2, 0x00},  // mute
};

constexpr std::array kMacShortcutSlots{
    SlotBytesEntry{1, 0x00, 0x48},  // backlight brighter
    SlotBytesEntry{2, 0x00, 0x47},  // backlight dimmer
    SlotBytesEntry{3, 0x10, 0x52},  // Mission Control
    SlotBytesEntry{4, 0x08, 0x06},  // copy
    SlotBytesEntry{5, 0x08, 0x19},  // paste
    SlotBytesEntry{6, 0x08, 0x1B},  // cut
};

// Both the record types and the tags are distinct, so eventTagForRecord and recordTypeForEventTag
// are exact inverses: record 2 gives 0xB0, and 0xB0 gives 2.
constexpr std::array kEventTags{
    EventTagEntry{kRecordDelay, 0x50},   EventTagEntry{kRecordKeyDown, 0xB0},
    EventTagEntry{kRecordKeyUp, 0x30},   EventTagEntry{kRecordMouseDown, 0x90},
    EventTagEntry{kRecordMouseUp, 0x10},
};

// Record values and bits do not follow the same order: 2 (middle) maps to 0x04 and 3 (right) maps
// to 0x02.
constexpr std::array kMouseButtons{
    MouseButtonEntry{1, 0x01},  // left
    MouseButtonEntry{2, 0x04},  // middle
    MouseButtonEntry{3, 0x02},  // right
};

}  // namespace

// The range check comes before the shift, so the shift stays within 0-7: usage 0xE0 gives bit
// 0x01, 0xE3 gives 0x08 and 0xE7 gives 0x80.
std::optional<std::uint8_t> modifierBit(std::int64_t usage) {
    if (usage < kFirstModifierUsage || usage > kLastModifierUsage) return std::nullopt;
    return static_cast<std::uint8_t>(1u << (usage - kFirstModifierUsage));
}

std::span<const SlotBytesEntry> mouseSlotTable() { return kMouseSlots; }
std::span<const SlotBytesEntry> multimediaSlotTable() { return kMultimediaSlots; }
std::span<const SlotBytesEntry> macShortcutSlotTable() { return kMacShortcutSlots; }

// The int64 code is compared with the int field, so a value outside int range simply never
// matches. The returned pointer refers to a static table and stays valid for the whole program.
const SlotBytesEntry* findByCode(std::span<const SlotBytesEntry> table, std::int64_t code) {
    for (const auto& entry : table)
        if (entry.code == code) return &entry;
    return nullptr;
}

// Both bytes must match. For the multimedia table the caller must therefore pass 0 as byte2.
const SlotBytesEntry* findByBytes(std::span<const SlotBytesEntry> table, std::uint8_t byte1,
                                  std::uint8_t byte2) {
    for (const auto& entry : table)
        if (entry.byte1 == byte1 && entry.byte2 == byte2) return &entry;
    return nullptr;
}

std::span<const EventTagEntry> macroEventTagTable() { return kEventTags; }

std::optional<std::uint8_t> eventTagForRecord(std::int64_t recordType) {
    for (const auto& entry : kEventTags)
        if (entry.recordType == recordType) return entry.tag;
    return std::nullopt;
}

std::optional<int> recordTypeForEventTag(std::uint8_t tag) {
    for (const auto& entry : kEventTags)
        if (entry.tag == tag) return entry.recordType;
    return std::nullopt;
}

std::span<const MouseButtonEntry> mouseButtonTable() { return kMouseButtons; }

std::optional<std::uint8_t> mouseButtonBit(std::int64_t recordValue) {
    for (const auto& entry : kMouseButtons)
        if (entry.recordValue == recordValue) return entry.bit;
    return std::nullopt;
}

// The bits are distinct, so the result is the exact inverse of mouseButtonBit: 0x04 gives 2.
std::optional<int> mouseButtonRecordValue(std::uint8_t bit) {
    for (const auto& entry : kMouseButtons)
        if (entry.bit == bit) return entry.recordValue;
    return std::nullopt;
}

}  // namespace protocol
