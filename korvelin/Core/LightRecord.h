#pragma once

// Positions in a stored lighting effect record (lightData::data): the record's bytes go into the
// lighting mode report at the same positions, so the report's offsets name them.

#include <cstddef>
#include <cstdint>

#include "Protocol/ReportFormat.h"

namespace korvelin::lightrecord {

inline constexpr std::size_t kRed = protocol::kLightRedOffset;
inline constexpr std::size_t kGreen = protocol::kLightGreenOffset;
inline constexpr std::size_t kBlue = protocol::kLightBlueOffset;
inline constexpr std::size_t kRandomColour = protocol::kLightColourModeOffset;
inline constexpr std::size_t kBrightness = protocol::kLightBrightnessOffset;
inline constexpr std::size_t kSpeed = protocol::kLightSpeedOffset;
inline constexpr std::size_t kDirection = protocol::kLightDirectionOffset;
// Values of the random-colour byte.
inline constexpr std::uint8_t kRandomColourOn = 1;
inline constexpr std::uint8_t kRandomColourOff = 0;

}  // namespace korvelin::lightrecord
