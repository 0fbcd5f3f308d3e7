#pragma once

#include <cstdint>
#include <string_view>

// Colour values of the lighting pages (no Qt). A stored colour component is an integer 0-255;
// on screen a component is a real number 0-1 (stored / 255).
namespace lightcolor {

// One colour as stored: each component 0-255.
struct RgbColor {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// Number of preset colours (indices 1-14).
inline constexpr int kPresetCount = 14;

// Preset colour `index` (1-14); any other index gives red.
RgbColor presetColor(int index);

// Screen component (0-1) to stored component: component x 255 truncated toward zero, clamped
// to 0-255. The conversion tolerates the rounding error of a component that came from a
// stored value, so stored -> screen -> stored gives the value back.
int storedComponent(double component);

// Packed colour of a user lighting record: R x 65536 + G x 256 + B.
std::uint32_t packedColor(const RgbColor& colour);
RgbColor unpackedColor(std::uint32_t packed);

// What an edited colour field holds. `value` is the component the field stands for;
// `replaced` is true when the field must show the decimal text of `value` instead of what was
// typed.
struct ColorFieldValue {
    int value = 0;
    bool replaced = false;
    friend bool operator==(const ColorFieldValue&, const ColorFieldValue&) = default;
};

// The colour-field rule shared by the lighting pages. The text (surrounding blanks ignored)
// must be a whole decimal number with an optional sign: anything else becomes 255; 256 or
// more becomes 255; a negative number becomes 0 (however many digits either has).
ColorFieldValue colorFieldValue(std::string_view text);

// Whether the text (surrounding blanks ignored) is a whole decimal number with an optional
// sign, whatever its size: the texts that a colour field applies while it is being typed.
bool isWholeNumber(std::string_view text);

// The integer a field's text starts with (after blanks, with an optional sign), clamped to
// 0-255; 0 when the text does not start with a number. This is the value of a field whose
// text the rule above has not passed (an empty field, or one set by the program).
int leadingComponent(std::string_view text);

}  // namespace lightcolor
