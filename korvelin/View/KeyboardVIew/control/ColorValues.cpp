/*
 * Converts lighting colours between the stored integer form, the screen fraction and the packed
 * form, and parses the text of colour fields. The field parsers walk the text one character at a
 * time and stop growing the magnitude once it passes 255, so no number of digits can overflow an
 * int. colorFieldValue settles the final value and whether the text must be rewritten.
 * isWholeNumber decides which texts may stand while typing, and leadingComponent reads a number
 * prefix leniently.
 */
#include "View/KeyboardVIew/control/ColorValues.h"

#include <array>
#include <cmath>

namespace lightcolor {

namespace {

constexpr int kComponentMax = 255;

// The array is ordered by preset index minus one, and presetColor falls back to its first entry.
constexpr std::array<RgbColor, kPresetCount> kPresets = {{
    {255, 0, 0},
    {255, 0, 252},
    {126, 0, 255},
    {0, 0, 255},
    {0, 137, 253},
    {0, 252, 255},
    {51, 153, 51},
    {0, 255, 0},
    {180, 255, 0},
    {255, 246, 0},
    {255, 168, 0},
    {234, 84, 19},
    {255, 255, 255},
    {0, 0, 0},
}};

// Absorbs the single-precision error of (value / 255) x 255. Screen components are 16-bit
// fractions (k / 65535), so k / 257 is at least 1/257 below the next integer unless it is
// one: the tolerance never lifts a component that truly lies below an integer.
constexpr double kTruncationTolerance = 1e-3;

// This is the same set that isspace accepts in the C locale, checked without consulting any
// locale.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// `text` without the blanks at either end.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

RgbColor presetColor(int index) {
    if (index < 1 || index > kPresetCount) {
        return kPresets[0];
    }
    return kPresets[static_cast<std::size_t>(index - 1)];
}

int storedComponent(double component) {
    if (!std::isfinite(component)) {
        return 0;
    }
    // Worked example: stored 128 shown as 128/255 may come back as 127.9999…; adding 0.001 gives
    // about 128.0009, which truncates to 128. A screen value of 0.999 gives 254.745, which
    // truncates to 254.
    const double scaled = std::trunc(component * kComponentMax + kTruncationTolerance);
    // NaN and infinities have already returned 0. Negative values clamp to 0 here, and values of
    // 255 or more clamp to 255.
    if (scaled <= 0.0) {
        return 0;
    }
    if (scaled >= kComponentMax) {
        return kComponentMax;
    }
    return static_cast<int>(scaled);
}

std::uint32_t packedColor(const RgbColor& colour) {
    // Each component is assumed to be 0-255, since a larger value would reach into the next
    // component's byte. Example: {255, 168, 0} gives 16711680 + 43008 = 16754688.
    return (static_cast<std::uint32_t>(colour.r) << 16) | (static_cast<std::uint32_t>(colour.g) << 8) |
           static_cast<std::uint32_t>(colour.b);
}

RgbColor unpackedColor(std::uint32_t packed) {
    // Bits above the low 24 are ignored.
    return {static_cast<int>((packed >> 16) & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
            static_cast<int>(packed & 0xFF)};
}

ColorFieldValue colorFieldValue(std::string_view text) {
    // Empty text, a lone sign and any non-digit all end here.
    const ColorFieldValue notANumber{kComponentMax, true};
    text = trimBlanks(text);
    std::size_t begin = 0;
    const std::size_t end = text.size();
    bool negative = false;
    if (begin < end && (text[begin] == '-' || text[begin] == '+')) {
        negative = text[begin] == '-';
        ++begin;
    }
    if (begin == end) {
        return notANumber;
    }
    // Saturates at 256: every larger magnitude is handled alike.
    int magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return notANumber;
        }
        // Once the magnitude exceeds 255 it stops growing, so the largest value it can reach is
        // 255 x 10 + 9 = 2559. Example: "3000" stops at 300.
        if (magnitude <= kComponentMax) {
            magnitude = magnitude * 10 + (c - '0');
        }
    }
    // "-0" passes as {0, false}, so the typed text stays. "-5" gives {0, true}.
    if (negative && magnitude != 0) {
        return {0, true};
    }
    // "0300" gives {255, true}, while "007" gives {7, false} and keeps its leading zeros as typed.
    if (magnitude > kComponentMax) {
        return {kComponentMax, true};
    }
    return {magnitude, false};
}

// This follows the same grammar as colorFieldValue but has no range limit. So "-999" is accepted
// while typing, and only colorFieldValue clamps it.
bool isWholeNumber(std::string_view text) {
    text = trimBlanks(text);
    std::size_t begin = 0;
    const std::size_t end = text.size();
    if (begin < end && (text[begin] == '-' || text[begin] == '+')) {
        ++begin;
    }
    if (begin == end) {
        return false;
    }
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// Trailing text is not checked. "12abc" gives 12, "" and "+" give 0, and "300" gives 255.
int leadingComponent(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (magnitude <= kComponentMax) {
            magnitude = magnitude * 10 + (text[i] - '0');
        }
    }
    // A minus sign gives 0 whatever digits follow, including none.
    if (negative) {
        return 0;
    }
    return magnitude > kComponentMax ? kComponentMax : magnitude;
}

}  // namespace lightcolor
