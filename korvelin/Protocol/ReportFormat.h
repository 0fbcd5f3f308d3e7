#pragma once

// Framing of the configuration protocol: command reports, command codes, image sizes and the
// trailer every image ends with. Shared by the encoders and the virtual keyboard's decoder.

#include <array>
#include <cstddef>
#include <cstdint>

namespace protocol {

inline constexpr std::size_t kReportSize = 64;
using Report = std::array<std::uint8_t, kReportSize>;

// Command report layout.
inline constexpr std::uint8_t kCommandMarker = 0x04;
inline constexpr std::size_t kCommandMarkerOffset = 0;
inline constexpr std::size_t kCommandCodeOffset = 1;
inline constexpr std::size_t kCommandFlagOffset = 2;         // set by the system-settings command
inline constexpr std::size_t kCommandReplyStatusOffset = 3;  // the keyboard's verdict in a reply
inline constexpr std::size_t kCommandDataCountOffset = 8;    // data reports that follow
inline constexpr std::uint8_t kReplyAccepted = 0x00;
inline constexpr std::uint8_t kReplyRejected = 0xFF;

enum CommandCode : std::uint8_t {
    kCmdPrepare = 0x18,
    kCmdMacroPrepare = 0x19,
    kCmdKeyTableTop = 0x11,
    kCmdKeyTableFn = 0x27,
    kCmdMacroTable = 0x15,
    kCmdSystemSettings = 0x17,
    kCmdLightMode = 0x13,
    kCmdPerKeyColours = 0x23,
    kCmdFinish = 0x02,
    kCmdApplyLighting = 0xF0,
};
inline constexpr std::uint8_t kSystemSettingsFlag = 0x01;

// Every image ends with these two bytes as the last two bytes of its last data report.
inline constexpr std::uint8_t kTrailerFirst = 0xAA;
inline constexpr std::uint8_t kTrailerSecond = 0x55;

// Key table and per-key colour image: 144 slots of 4 bytes in 9 data reports.
inline constexpr std::size_t kSlotSize = 4;
inline constexpr std::size_t kSlotCount = 144;
inline constexpr std::size_t kSlotImageSize = kSlotSize * kSlotCount;           // 576
inline constexpr std::size_t kSlotImageReports = kSlotImageSize / kReportSize;  // 9
inline constexpr std::size_t kSlotImageTrailerOffset = kSlotImageSize - 2;      // 574
// Highest slot a record may address: slot 143 holds the trailer.
inline constexpr int kMaxRecordSlot = 142;
using SlotImage = std::array<std::uint8_t, kSlotImageSize>;
using Slot = std::array<std::uint8_t, kSlotSize>;

// Series length handed to the transport for a slot image: one report more than is sent.
inline constexpr std::size_t kSlotImageSeriesLength = (kSlotImageReports + 1) * kReportSize;  // 640

// Macro table.
inline constexpr std::size_t kMacroTableCapacity = 3200;
inline constexpr std::size_t kMacroHeaderCount = 100;
inline constexpr std::size_t kMacroHeaderSize = 4;
inline constexpr std::size_t kMacroEventsStart = kMacroHeaderCount * kMacroHeaderSize;  // 400
inline constexpr std::size_t kMacroBlockHeaderSize = 8;
inline constexpr std::size_t kMacroEventSize = 4;
inline constexpr std::uint8_t kMacroNoEventsHeaderByte = 0xFF;
// Size check over the stored events: 4 per event record plus 8 per macro.
inline constexpr std::int64_t kMacroSizeCheckLimit = 2500;
inline constexpr std::int64_t kMacroSizeCheckPerRecord = 4;
inline constexpr std::int64_t kMacroSizeCheckPerMacro = 8;

// System settings data report.
inline constexpr std::size_t kSysGameModeOffset = 1;
inline constexpr std::size_t kSysBlockAltTabOffset = 2;
inline constexpr std::size_t kSysBlockAltF4Offset = 3;
inline constexpr std::size_t kSysLockWinOffset = 4;
inline constexpr std::size_t kSysFnModeOffset = 5;
inline constexpr std::size_t kSysSleepTimeOffset = 6;
inline constexpr std::size_t kSysTrailerOffset = 62;

// Lighting mode data report.
inline constexpr std::size_t kLightModeOffset = 0;
inline constexpr std::size_t kLightRedOffset = 1;
inline constexpr std::size_t kLightGreenOffset = 2;
inline constexpr std::size_t kLightBlueOffset = 3;
inline constexpr std::size_t kLightColourModeOffset = 8;
inline constexpr std::size_t kLightBrightnessOffset = 9;
inline constexpr std::size_t kLightSpeedOffset = 10;
inline constexpr std::size_t kLightDirectionOffset = 11;
inline constexpr std::size_t kLightTrailerOffset = 14;
inline constexpr std::uint8_t kUserLightMode = 0x80;
inline constexpr std::uint8_t kUserLightRed = 0xFF;
inline constexpr std::uint8_t kUserLightColourMode = 0x01;
inline constexpr std::uint8_t kUserLightLevel = 0x0F;  // brightness, speed and direction

// Per-key colour image: slots 0-122 carry their own number, the others stay zero.
inline constexpr std::size_t kColourNumberedSlots = 123;

}  // namespace protocol
