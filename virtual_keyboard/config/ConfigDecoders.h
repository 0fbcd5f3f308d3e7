#pragma once

// Decoders of the images the configuration protocol carries, as the keyboard reads them.
// They use the protocol's own tables, so one table serves encoding and decoding.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Protocol/ReportFormat.h"

namespace vkb {

// What one key slot tells the keyboard to do. Fields not used by the slot's kind stay 0;
// table codes are 0 when the bytes match no entry.
struct KeySlotMeaning {
    std::uint8_t kind = 0;  // protocol::SlotKind
    protocol::Slot bytes{};
    std::uint8_t modifiers = 0;       // keyboard: HID modifier byte
    std::uint8_t usage = 0;           // keyboard: key usage (0 for a lone modifier)
    std::uint16_t consumerUsage = 0;  // consumer: HID consumer-page usage
    int keyFunctionCode = 0;          // consumer: 500-517 with that usage
    int multimediaCode = 0;           // consumer: multimedia function with that usage
    int macShortcutCode = 0;          // keyboard: Mac shortcut with those bytes
    int mouseCode = 0;                // mouse: mouse function 1-8
    int macroNumber = -1;             // macro: position in the macro table
    int playMode = 0;                 // macro
    int loopCount = 0;                // macro

    bool operator==(const KeySlotMeaning&) const = default;
};

KeySlotMeaning decodeKeySlot(const protocol::Slot& slot);

// A decoded image, or the reason it was refused.
template <typename T>
struct Decoded {
    std::optional<T> value;
    std::vector<std::string> problems;  // empty when the image was well formed
};

using KeyTable = std::array<KeySlotMeaning, protocol::kSlotCount>;
// Slots by key index; refused without the trailer.
Decoded<KeyTable> decodeKeyTable(std::span<const std::uint8_t> image);

struct MacroEvent {
    int recordType = 0;  // protocol::kRecord*, 0 for the empty event
    int value = 0;       // milliseconds, key usage or mouse button record value
    bool operator==(const MacroEvent&) const = default;
};

struct DecodedMacro {
    bool present = false;    // header not zero
    bool hasEvents = false;  // header not FF FF FF FF
    std::vector<MacroEvent> events;
    bool operator==(const DecodedMacro&) const = default;
};

// Macros by position (up to the last non-zero header); refused without the trailer at the
// end. Blocks that leave the image or overlap the headers are reported and left empty.
Decoded<std::vector<DecodedMacro>> decodeMacroTable(std::span<const std::uint8_t> image);

struct SystemSettingsValues {
    bool gameMode = false, blockAltTab = false, blockAltF4 = false, lockWinKey = false;
    int fnMode = 0, sleepTime = 0;
    bool operator==(const SystemSettingsValues&) const = default;
};
Decoded<SystemSettingsValues> decodeSystemSettings(std::span<const std::uint8_t> report);

struct LightModeValues {
    int mode = 0;
    int red = 0, green = 0, blue = 0;
    int colourMode = 0, brightness = 0, speed = 0, direction = 0;
    bool userLighting() const { return mode == protocol::kUserLightMode; }
    bool operator==(const LightModeValues&) const = default;
};
Decoded<LightModeValues> decodeLightMode(std::span<const std::uint8_t> report);

// Colour 0xRRGGBB by light index (slot); slots whose number byte is wrong are reported.
using KeyColours = std::array<std::uint32_t, protocol::kSlotCount>;
Decoded<KeyColours> decodePerKeyColours(std::span<const std::uint8_t> image);

}  // namespace vkb
