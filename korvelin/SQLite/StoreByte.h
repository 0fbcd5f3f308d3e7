#pragma once

#include <algorithm>
#include <cstdint>

namespace kvstore {

// A byte column read back: values outside 0-255 (never written by the store) are clamped.
constexpr uint8_t clampByte(int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

}  // namespace kvstore
