#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fimbrel {

// Container appended to the executable: marker, 3-byte big-endian length, scrambled ZIP.
constexpr std::array<std::uint8_t, 6> kPackageMarker{0x5A, 0xA5, 0x6A, 0xA6, 0x8A, 0xA8};
constexpr std::size_t kPackageLengthBytes = 3;
constexpr std::size_t kMaxPackagePayload = 0xFFFFFF;
// Every payload byte whose index is a multiple of this period is inverted.
constexpr std::size_t kScramblePeriod = 7;

// Inverts the bytes at multiples of kScramblePeriod; applying it twice restores the data.
void ScramblePayload(std::vector<std::uint8_t>& payload);

// Marker, length and scrambled payload, ready to append to an executable. The payload must
// not exceed kMaxPackagePayload bytes.
std::vector<std::uint8_t> BuildContainer(std::vector<std::uint8_t> archive);

// Reads the container out of a file: the first marker found by a forward scan in which the
// bytes of a failed partial match are not examined again; the payload de-scrambled, missing
// bytes of a short file zero. nullopt when the file cannot be read or has no marker.
std::optional<std::vector<std::uint8_t>> ReadContainer(const std::string& path);

}  // namespace fimbrel
