/*
 * Encodes stored key assignments into the four-byte slots of a layer's key table. encodeKeySlot
 * dispatches on the assignment type to helpers for keyboard, consumer, macro and lookup-table
 * slots. buildKeyTable places each encoded slot at the key index found in the code map, then
 * writes the trailer.
 */
#include "Protocol/KeyTable.h"

#include <algorithm>

#include "Catalogue/CustomKeyCodeMap.h"
#include "Protocol/CommandReport.h"
#include "Protocol/SlotTables.h"

namespace protocol {

namespace {

constexpr std::uint8_t kLowByteMask = 0xFF;

Slot keyboardSlot(const KeyAssignment& a) {
    // A modifier on its own travels in the modifier byte, with no key.
    if (a.macro2Value == 0)
        if (const auto bit = modifierBit(a.macroValue)) return {kSlotKeyboard, *bit, 0, 0};
    // A set second value is the modifier byte: a modifier code becomes its bit, and any other
    // value is clamped into the byte as it stands.
    const std::uint8_t modifier =
        a.macro2Value == 0 ? 0 : modifierBit(a.macro2Value).value_or(clampToByte(a.macro2Value));
    // Reached with a key value that is a modifier code only when a second value is set; the
    // modifier's bit then goes in the key byte.
    const std::uint8_t key = modifierBit(a.macroValue).value_or(clampToByte(a.macroValue));
    return {kSlotKeyboard, modifier, key, 0};
}

Slot consumerSlot(const KeyAssignment& a) {
    // At its full width: a stored value beyond int must not wrap onto one of the function codes.
    const KeyFunctionCode* function = findKeyFunctionCode(a.macroValue);
    if (!function) return {kSlotConsumer, 0, 0, 0};
    // The consumer usage is split little-endian: low byte in the second slot byte, high byte in
    // the third.
    return {kSlotConsumer, static_cast<std::uint8_t>(function->consumerUsage & kLowByteMask),
            static_cast<std::uint8_t>(function->consumerUsage >> 8), 0};
}

Slot macroSlot(const KeyAssignment& a, std::span<const std::int64_t> macroIds) {
    // The macro's position in macroIds is its header number. A value not found, or a position at
    // kMacroHeaderCount or beyond, gives an all-zero slot.
    const auto it = std::find(macroIds.begin(), macroIds.end(), a.macroValue);
    const auto position = static_cast<std::size_t>(it - macroIds.begin());
    if (it == macroIds.end() || position >= kMacroHeaderCount) return {};
    return {kSlotMacro, static_cast<std::uint8_t>(position), clampToByte(a.macro2Value),
            clampToByte(a.macro3Value)};
}

Slot tableSlot(std::uint8_t kind, std::span<const SlotBytesEntry> table, std::int64_t code) {
    const SlotBytesEntry* entry = findByCode(table, code);
    return entry ? Slot{kind, entry->byte1, entry->byte2, 0} : Slot{kind, 0, 0, 0};
}

}  // namespace

Slot encodeKeySlot(const KeyAssignment& a, std::span<const std::int64_t> macroIds) {
    switch (a.macroType) {
    case kTypeDisabled: return {kSlotDisabled, kDisabledSlotByte1, 0, 0};
    // Keyboard values from kFirstConsumerFunction upward are encoded as consumer functions instead
    // of key usages.
    case kTypeKeyboard: return a.macroValue < kFirstConsumerFunction ? keyboardSlot(a) : consumerSlot(a);
    case kTypeMacro: return macroSlot(a, macroIds);
    case kTypeMouse: return tableSlot(kSlotMouse, mouseSlotTable(), a.macroValue);
    case kTypeMultimedia: return tableSlot(kSlotConsumer, multimediaSlotTable(), a.macroValue);
    case kTypeMacShortcut: return tableSlot(kSlotKeyboard, macShortcutSlotTable(), a.macroValue);
    default: return {};  // the default function and unknown types leave the slot empty
    }
}

SlotImage buildKeyTable(std::span<const KeyAssignment> assignments,
                        std::span<const std::int64_t> macroIds, const KeyCodeMap& codeMap) {
    SlotImage image{};
    for (const KeyAssignment& a : assignments) {
        const auto entry = codeMap.find(static_cast<int>(a.keyCode));
        // Comparing the full 64-bit keyCode rejects a value whose int cast differs, so a truncated
        // code cannot match another key's entry.
        if (entry == codeMap.end() || a.keyCode != entry->first) continue;
        const int slot = entry->second.key_index;
        if (slot < 0 || slot > kMaxRecordSlot) continue;
        const Slot bytes = encodeKeySlot(a, macroIds);
        // Slot n covers bytes n*kSlotSize to n*kSlotSize+3. A later assignment with the same key
        // index overwrites an earlier one.
        std::copy(bytes.begin(), bytes.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(slot * kSlotSize));
    }
    image[kSlotImageTrailerOffset] = kTrailerFirst;
    image[kSlotImageTrailerOffset + 1] = kTrailerSecond;
    return image;
}

}  // namespace protocol
