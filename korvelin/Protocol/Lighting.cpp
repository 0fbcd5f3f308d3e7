/*
 * Builds the lighting reports and the per-key colour image. The mode report copies chosen
 * parameter bytes to the same offsets in the report. The user-mode report uses fixed values. The
 * colour image numbers its leading slots, then writes each key's colour at its light index.
 */
#include "Protocol/Lighting.h"

#include "Protocol/CommandReport.h"

namespace protocol {

namespace {
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;
constexpr std::int64_t kChannelMask = 0xFF;

std::uint8_t channel(std::int64_t rgb, int shift) {
    return static_cast<std::uint8_t>((rgb >> shift) & kChannelMask);
}
}  // namespace

Report buildLightModeReport(std::int64_t mode, const LightParameters* p) {
    Report report{};
    // Clamped, so a stored mode above 255 is sent as 255 rather than wrapped.
    report[kLightModeOffset] = clampToByte(mode);
    if (p) {
        // Parameter element i lands at report byte i, so the block must follow the report's
        // offsets. The mode byte comes from mode, not from element 0.
        report[kLightRedOffset] = (*p)[kLightRedOffset];
        report[kLightGreenOffset] = (*p)[kLightGreenOffset];
        report[kLightBlueOffset] = (*p)[kLightBlueOffset];
        report[kLightColourModeOffset] = (*p)[kLightColourModeOffset];
        report[kLightBrightnessOffset] = (*p)[kLightBrightnessOffset];
        report[kLightSpeedOffset] = (*p)[kLightSpeedOffset];
        report[kLightDirectionOffset] = (*p)[kLightDirectionOffset];
    }
    report[kLightTrailerOffset] = kTrailerFirst;
    report[kLightTrailerOffset + 1] = kTrailerSecond;
    return report;
}

Report buildUserLightModeReport() {
    Report report{};
    report[kLightModeOffset] = kUserLightMode;
    report[kLightRedOffset] = kUserLightRed;
    report[kLightColourModeOffset] = kUserLightColourMode;
    report[kLightBrightnessOffset] = kUserLightLevel;
    report[kLightSpeedOffset] = kUserLightLevel;
    report[kLightDirectionOffset] = kUserLightLevel;
    report[kLightTrailerOffset] = kTrailerFirst;
    report[kLightTrailerOffset + 1] = kTrailerSecond;
    return report;
}

SlotImage buildPerKeyColourImage(std::span<const KeyColour> colours, const KeyCodeMap& codeMap) {
    SlotImage image{};
    // Leading slots carry their own number in byte 0 even without a colour, with R, G and B left
    // 0.
    for (std::size_t j = 0; j < kColourNumberedSlots; ++j)
        image[j * kSlotSize] = static_cast<std::uint8_t>(j);
    for (const KeyColour& c : colours) {
        const auto entry = codeMap.find(static_cast<int>(c.keyCode));
        if (entry == codeMap.end() || entry->first != c.keyCode) continue;
        const int slot = entry->second.light_index;
        if (slot < 0 || slot > kMaxRecordSlot) continue;
        // The check above bounds slot before it is used as an offset: slot 142 starts at byte 568.
        const std::size_t at = static_cast<std::size_t>(slot) * kSlotSize;
        image[at] = static_cast<std::uint8_t>(slot);
        // For 0x12AB34 this gives R 0x12, G 0xAB and B 0x34; bits above the low 24 are dropped.
        image[at + 1] = channel(c.rgb, kRedShift);
        image[at + 2] = channel(c.rgb, kGreenShift);
        image[at + 3] = channel(c.rgb, 0);
    }
    image[kSlotImageTrailerOffset] = kTrailerFirst;
    image[kSlotImageTrailerOffset + 1] = kTrailerSecond;
    return image;
}

}  // namespace protocol
