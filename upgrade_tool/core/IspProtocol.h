#pragma once

#include "FeatureDevice.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace fimbrel {

// Boot-loader protocol constants shared by the tool, the packing tool and the virtual
// keyboard's boot loader.
constexpr std::array<std::uint8_t, 3> kIspHeader{0xA5, 0x5A, 0x55};
constexpr std::array<std::uint8_t, 4> kGuardA{0x3C, 0xC3, 0x69, 0x96};
constexpr std::array<std::uint8_t, 4> kGuardB{0x5A, 0x1E, 0xE1, 0xA5};

constexpr std::size_t kIspCommandOffset = 3;
constexpr std::size_t kIspGuardOffset = 4;
constexpr std::size_t kIspParamOffset = 8;         // first parameter / reply value byte
constexpr std::size_t kIspVerdictEchoOffset = 12;  // 86 repeats the 85 reply from here on

enum IspCommand : std::uint8_t {
    kCmdHello = 0xAA,
    kCmdQuerySecurity = 0x81,
    kCmdEnterBoot = 0x82,
    kCmdWriteStart = 0x83,
    kCmdChecksum = 0x85,
    kCmdVerdict = 0x86,
};

constexpr std::uint8_t kBootRefusal = 0xFF;  // byte 8 of the reply to 82
constexpr std::uint32_t kVerdictMatch = 1;   // bytes 8-11 of command 86
constexpr std::uint32_t kVerdictMismatch = 0xFF;

// Image layout: the first kImageSkipBytes are never transmitted; the rest is sent in blocks.
constexpr std::size_t kFirmwareImageSize = 0xE380;  // 58,240 bytes
constexpr std::size_t kImageSkipBytes = 0x80;
constexpr std::uint16_t kWriteStartAddress = 0x0080;
constexpr std::size_t kBlockSize = kPayloadSize;

// Block transform: two positions exchanged, two positions inverted. The four positions are
// distinct, so the transform is its own inverse.
constexpr std::size_t kSwapPositionA = 5;
constexpr std::size_t kSwapPositionB = 58;
constexpr std::size_t kInvertPositionA = 17;
constexpr std::size_t kInvertPositionB = 40;

// 64-byte command: header, code, guard (A for AA; B for 81, 82, 83, 86; B with its last
// byte 0 for 85), parameters zero.
Payload IspPacket(std::uint8_t command);
// Command 83: start address and block count, both little-endian.
Payload WriteStartPacket(std::uint16_t startAddress, std::uint16_t blockCount);
// Command 86 built on the reply to 85: verdict in bytes 8-11 (little-endian), bytes 12-63
// copied from the reply.
Payload VerdictPacket(std::uint32_t verdict, const Payload& checksumReply);

// Applies the block transform in place (also undoes it).
void TransformBlock(Payload& block);

// Guard expected after the header of a command.
std::array<std::uint8_t, 4> GuardFor(std::uint8_t command);

}  // namespace fimbrel
