#pragma once

// Lighting downloads: the lighting mode report, the fixed user lighting mode report and the
// per-key colour image.

#include <array>
#include <cstdint>
#include <span>

#include "Catalogue/KeyCode.h"
#include "Protocol/ReportFormat.h"

namespace protocol {

// Parameter block of a lighting effect: element 0 the effect number, 1-11 the stored bytes
// (1-3 colour, 8 colour mode, 9 brightness, 10 speed, 11 direction).
using LightParameters = std::array<std::uint8_t, 12>;

// The lighting mode report for effect `mode`; without parameters (the record could not be
// read) the colour, colour mode, brightness, speed and direction stay 0.
Report buildLightModeReport(std::int64_t mode, const LightParameters* parameters);

// The report that switches the keyboard to the per-key (user) lighting.
Report buildUserLightModeReport();

struct KeyColour {
    std::int64_t keyCode = 0;
    std::int64_t rgb = 0;  // 0xRRGGBB
};

// Slots 0-122 start as (slot number, 0, 0, 0); each colour goes to the slot of its key's light
// index in `codeMap` as (index, R, G, B), later records overwriting earlier ones. Keys missing
// from the map or with a light index outside 0-142 are skipped.
SlotImage buildPerKeyColourImage(std::span<const KeyColour> colours, const KeyCodeMap& codeMap);

}  // namespace protocol
