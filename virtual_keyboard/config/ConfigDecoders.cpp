/*
 * Turns the configuration images a keyboard receives back into values: key slots, macros, system
 * settings, lighting mode and per-key colours. Each decoder first checks the image size and the
 * two trailer bytes, and refuses the whole image with one problem if either is wrong. After that,
 * oddities inside the image are added as problems while decoding goes on, so a result can carry
 * both a value and complaints. Key slots and macro events are interpreted with the protocol's slot
 * tables and record-type lookups.
 */
#include "ConfigDecoders.h"

#include <algorithm>
#include <cstdio>

#include "Catalogue/CustomKeyCodeMap.h"
#include "Protocol/SlotTables.h"

namespace vkb {

using namespace protocol;

namespace {

bool hasTrailer(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Bounds-checked, so an image too short for the trailer just fails the test instead of reading
    // past its end.
    return bytes.size() >= at + 2 && bytes[at] == kTrailerFirst && bytes[at + 1] == kTrailerSecond;
}

std::string hex(std::size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%zX", value);
    return text;
}

std::size_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Two bytes low first: 34 12 gives 0x1234.
    return bytes[at] | (static_cast<std::size_t>(bytes[at + 1]) << 8);
}

MacroEvent decodeEvent(std::span<const std::uint8_t> e) {
    // The event's tag is in byte 3; an unknown tag gives the empty event {0, 0}.
    const auto type = recordTypeForEventTag(e[3]);
    if (!type) return {};
    switch (*type) {
    // A delay is little-endian milliseconds in bytes 0-1: E8 03 is 1000 ms.
    case kRecordDelay: return {kRecordDelay, static_cast<int>(e[0] | (e[1] << 8))};
    case kRecordKeyDown:
    case kRecordKeyUp: return {*type, e[2]};
    // All other record types are mouse buttons; byte 2 becomes its record value, or 0 when it is
    // not recognised.
    default: return {*type, mouseButtonRecordValue(e[2]).value_or(0)};
    }
}

}  // namespace

// The kind in byte 0 selects which fields are filled; other kinds keep only kind and bytes.
KeySlotMeaning decodeKeySlot(const Slot& slot) {
    KeySlotMeaning m;
    m.kind = slot[0];
    m.bytes = slot;
    switch (slot[0]) {
    case kSlotKeyboard: {
        m.modifiers = slot[1];
        m.usage = slot[2];
        if (const auto* shortcut = findByBytes(macShortcutSlotTable(), slot[1], slot[2]))
            m.macShortcutCode = shortcut->code;
        break;
    }
    case kSlotConsumer: {
        // Consumer usages are little-endian in bytes 1-2.
        m.consumerUsage = static_cast<std::uint16_t>(slot[1] | (slot[2] << 8));
        for (const KeyFunctionCode& f : keyFunctionCodes())
            if (f.consumerUsage == m.consumerUsage) m.keyFunctionCode = f.code;
        if (const auto* media = findByBytes(multimediaSlotTable(), slot[1], slot[2]))
            m.multimediaCode = media->code;
        break;
    }
    case kSlotMouse:
        if (const auto* mouse = findByBytes(mouseSlotTable(), slot[1], slot[2]))
            m.mouseCode = mouse->code;
        break;
    case kSlotMacro:
        m.macroNumber = slot[1];
        m.playMode = slot[2];
        m.loopCount = slot[3];
        break;
    default: break;
    }
    return m;
}

Decoded<KeyTable> decodeKeyTable(std::span<const std::uint8_t> image) {
    Decoded<KeyTable> out;
    // The image must have exactly the slot-image size with the trailer at its fixed offset;
    // anything else yields no value.
    if (image.size() != kSlotImageSize || !hasTrailer(image, kSlotImageTrailerOffset)) {
        out.problems.push_back("key table without its trailer");
        return out;
    }
    KeyTable table{};
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        Slot slot{};
        // Slot k is copied from offset k * kSlotSize.
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(k * kSlotSize), kSlotSize, slot.begin());
        table[k] = decodeKeySlot(slot);
    }
    out.value = table;
    return out;
}

Decoded<std::vector<DecodedMacro>> decodeMacroTable(std::span<const std::uint8_t> image) {
    Decoded<std::vector<DecodedMacro>> out;
    // The image must reach past the event area's start, be a whole number of reports, and end with
    // the trailer.
    if (image.size() < kMacroEventsStart + 2 || image.size() % kReportSize != 0 ||
        !hasTrailer(image, image.size() - 2)) {
        out.problems.push_back("macro table without its trailer");
        return out;
    }
    std::vector<DecodedMacro> macros(kMacroHeaderCount);
    std::size_t last = 0;
    std::size_t expectedOffset = kMacroEventsStart;
    for (std::size_t m = 0; m < kMacroHeaderCount; ++m) {
        const auto header = image.subspan(m * kMacroHeaderSize, kMacroHeaderSize);
        // An all-zero header means no macro at this position; it stays present = false and does
        // not extend the result.
        if (std::all_of(header.begin(), header.end(), [](std::uint8_t b) { return b == 0; })) continue;
        DecodedMacro& macro = macros[m];
        macro.present = true;
        last = m + 1;
        // A header of only kMacroNoEventsHeaderByte bytes is a macro with no events and no block.
        if (std::all_of(header.begin(), header.end(),
                        [](std::uint8_t b) { return b == kMacroNoEventsHeaderByte; }))
            continue;
        macro.hasEvents = true;
        // The block offset is the header's first two bytes, little-endian.
        const std::size_t offset = littleEndian16(image, m * kMacroHeaderSize);
        // The block header must start after the header area and fit before the trailer; otherwise
        // the macro stays present with no events.
        if (offset < kMacroEventsStart || offset + kMacroBlockHeaderSize > image.size() - 2) {
            out.problems.push_back("macro " + std::to_string(m) + ": block offset " + hex(offset) +
                                   " outside the image");
            continue;
        }
        // Blocks are expected back to back in header order. A gap or overlap is reported, but the
        // block is still decoded.
        if (offset != expectedOffset)
            out.problems.push_back("macro " + std::to_string(m) +
                                   ": block not packed after the previous one");
        const std::size_t count = littleEndian16(image, offset);
        const std::size_t end = offset + kMacroBlockHeaderSize + count * kMacroEventSize;
        if (end > image.size() - 2) {
            out.problems.push_back("macro " + std::to_string(m) + ": " + std::to_string(count) +
                                   " events run past the image");
            continue;
        }
        for (std::size_t e = 0; e < count; ++e)
            macro.events.push_back(decodeEvent(
                image.subspan(offset + kMacroBlockHeaderSize + e * kMacroEventSize, kMacroEventSize)));
        // Only blocks decoded in full advance the expected offset; skipped blocks leave it where
        // it was.
        expectedOffset = end;
    }
    // Trimmed after the last present header: with headers 0 and 2 set, three entries remain and
    // entry 1 is absent.
    macros.resize(last);
    out.value = std::move(macros);
    return out;
}

Decoded<SystemSettingsValues> decodeSystemSettings(std::span<const std::uint8_t> r) {
    Decoded<SystemSettingsValues> out;
    if (r.size() != kReportSize || !hasTrailer(r, kSysTrailerOffset)) {
        out.problems.push_back("system settings without their trailer");
        return out;
    }
    // Each flag is true for any non-zero byte; Fn mode and sleep time are passed through as raw
    // numbers.
    out.value = SystemSettingsValues{r[kSysGameModeOffset] != 0,   r[kSysBlockAltTabOffset] != 0,
                                     r[kSysBlockAltF4Offset] != 0, r[kSysLockWinOffset] != 0,
                                     r[kSysFnModeOffset],          r[kSysSleepTimeOffset]};
    return out;
}

Decoded<LightModeValues> decodeLightMode(std::span<const std::uint8_t> r) {
    Decoded<LightModeValues> out;
    if (r.size() != kReportSize || !hasTrailer(r, kLightTrailerOffset)) {
        out.problems.push_back("lighting mode without its trailer");
        return out;
    }
    out.value = LightModeValues{r[kLightModeOffset],       r[kLightRedOffset],
                                r[kLightGreenOffset],      r[kLightBlueOffset],
                                r[kLightColourModeOffset], r[kLightBrightnessOffset],
                                r[kLightSpeedOffset],      r[kLightDirectionOffset]};
    return out;
}

Decoded<KeyColours> decodePerKeyColours(std::span<const std::uint8_t> image) {
    Decoded<KeyColours> out;
    if (image.size() != kSlotImageSize || !hasTrailer(image, kSlotImageTrailerOffset)) {
        out.problems.push_back("per-key colours without their trailer");
        return out;
    }
    KeyColours colours{};
    // The loop stops one short of kSlotCount, so the last colour stays 0.
    for (std::size_t j = 0; j + 1 < kSlotCount; ++j) {
        const auto slot = image.subspan(j * kSlotSize, kSlotSize);
        // Slots below kColourNumberedSlots must carry their own index; later ones may carry either
        // 0 or their index.
        const std::size_t number = j < kColourNumberedSlots ? j : 0;
        if (slot[0] != number && slot[0] != j)
            out.problems.push_back("colour slot " + std::to_string(j) + " numbered " +
                                   std::to_string(slot[0]));
        // Bytes 1-3 are red, green and blue: FF 80 00 gives 0xFF8000.
        colours[j] = (static_cast<std::uint32_t>(slot[1]) << 16) |
                     (static_cast<std::uint32_t>(slot[2]) << 8) | slot[3];
    }
    out.value = colours;
    return out;
}

}  // namespace vkb
