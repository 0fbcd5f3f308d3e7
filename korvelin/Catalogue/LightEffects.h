#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The lighting effects as the lighting page lists them: each effect's name (a text key of the
// interface text tables) and its lighting mode, in display order.

struct LightEffectName {
    int textKey = 0;
    std::int64_t mode = 0;
};

inline constexpr std::size_t kLightEffectCount = 20;

// The effects in display order; the last turns the backlight off.
std::span<const LightEffectName, kLightEffectCount> lightEffectNames();
