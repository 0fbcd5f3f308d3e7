#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fimbrel {

class Timing;

// Name of the intermediate flat binary in the working folder.
inline constexpr const char* kIntermediateBinName = "src.bin";
// Smallest converted file accepted as firmware.
constexpr std::size_t kMinConvertedBytes = 10;

// Converts the firmware file into the 58,240-byte image (kFirmwareImageSize): zero past the
// file's data, bytes 0x100-0x102 a copy of bytes 0-2; outLength is always the full size.
// Returns 0, 1 (firmware file missing), 2 (the file fails its Intel HEX conversion) or 3
// (converted data shorter than 10 bytes). image must hold kFirmwareImageSize bytes.
int PrepareImage(const std::string& firmwarePath, const std::string& workFolder, std::uint8_t* image,
                 std::size_t& outLength, Timing& timing);

}  // namespace fimbrel
