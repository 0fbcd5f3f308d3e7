// The colour values shared by the lighting pages: presets, conversions and the colour-field
// rule.

#include <gtest/gtest.h>

#include <string>

#include "View/KeyboardVIew/control/ColorValues.h"
#include "View/KeyboardVIew/control/ScreenColor.h"

using lightcolor::ColorFieldValue;
using lightcolor::RgbColor;

namespace {

// Checks the lightcolor helpers: the rule that turns a field's text into a component and a flag,
// the whole-number test applied while typing, the preset table, the round trip between stored
// 0–255 components and screen colours, packing into one integer, and reading a field's leading
// number. Each FieldCase pairs a text with the ColorFieldValue it must give. The parameterised
// suite runs one test per case and names it through PrintTo.
struct FieldCase {
    const char* text;
    ColorFieldValue expected;
};

// gtest finds this overload by argument-dependent lookup, so a failing case prints its text in
// quotes rather than the raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ColorFieldRule : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ColorFieldRule, GivesTheFieldValue) {
    EXPECT_EQ(lightcolor::colorFieldValue(GetParam().text), GetParam().expected);
}

// The flag is set for every text outside 0..255 or not a whole number. Numbers out of range clamp
// to 0 or 255, and texts that are no number at all give 255. Surrounding spaces, a plus sign and
// -0 are accepted as plain values.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorFieldRule,
    ::testing::Values(FieldCase{"128", {128, false}}, FieldCase{"0", {0, false}},
                      FieldCase{"255", {255, false}}, FieldCase{" 42 ", {42, false}},
                      FieldCase{"+7", {7, false}}, FieldCase{"-0", {0, false}},
                      FieldCase{"256", {255, true}}, FieldCase{"300", {255, true}},
                      FieldCase{"99999999999999999999", {255, true}}, FieldCase{"-5", {0, true}},
                      FieldCase{"-99999999999999999999", {0, true}}, FieldCase{"12a", {255, true}},
                      FieldCase{"a12", {255, true}}, FieldCase{"1 2", {255, true}},
                      FieldCase{"", {255, true}}, FieldCase{"-", {255, true}},
                      FieldCase{"12.5", {255, true}}, FieldCase{"\xef\xbc\x91", {255, true}}));

TEST(ColorValues, TheTextsAppliedWhileTypingAreWholeNumbersOfAnySize) {
    // Any whole number counts here, whatever its size or sign, even those the field rule clamps
    // such as -5, 300 and a 20-digit number; only the form of the text matters.
    for (const char* text : {"0", "128", " 42 ", "+7", "-5", "300", "99999999999999999999"}) {
        EXPECT_TRUE(lightcolor::isWholeNumber(text)) << '"' << text << '"';
    }
    // A sign alone, inner spaces, a decimal point and a non-ASCII byte sequence are not whole
    // numbers, and neither is an empty or blank text.
    for (const char* text : {"", " ", "-", "+", "12a", "a12", "1 2", "12.5", "\xef\xbc\x91"}) {
        EXPECT_FALSE(lightcolor::isWholeNumber(text)) << '"' << text << '"';
    }
}

// Indices 1 to 14 read the table; 0 and 15 lie outside it and fall back to the same red as index
// 1.
TEST(ColorValues, PresetsFollowTheTableAndOtherIndicesGiveRed) {
    EXPECT_EQ(lightcolor::presetColor(1), (RgbColor{255, 0, 0}));
    EXPECT_EQ(lightcolor::presetColor(8), (RgbColor{0, 255, 0}));
    EXPECT_EQ(lightcolor::presetColor(12), (RgbColor{234, 84, 19}));
    EXPECT_EQ(lightcolor::presetColor(14), (RgbColor{0, 0, 0}));
    EXPECT_EQ(lightcolor::presetColor(0), (RgbColor{255, 0, 0}));
    EXPECT_EQ(lightcolor::presetColor(15), (RgbColor{255, 0, 0}));
}

// Red runs up and green down over the full 0..255 range while blue covers 0..127, so every
// component value is stored, shown and read back at least once.
TEST(ColorValues, EveryStoredValueSurvivesTheTripThroughTheScreen) {
    for (int v = 0; v <= 255; ++v) {
        const RgbColor stored{v, 255 - v, v / 2};
        EXPECT_EQ(lightcolor::storedColor(lightcolor::screenColor(stored)), stored) << v;
    }
}

TEST(ColorValues, ScreenComponentsAreTruncatedAndClamped) {
    // The results fit the fraction times 255, truncated, then clamped: 0.999 gives 254.745 and so
    // 254, 0.5 gives 127.5 and so 127, and values below 0 or above 1 give 0 or 255.
    EXPECT_EQ(lightcolor::storedComponent(0.999), 254);
    EXPECT_EQ(lightcolor::storedComponent(0.5), 127);
    EXPECT_EQ(lightcolor::storedComponent(-0.5), 0);
    EXPECT_EQ(lightcolor::storedComponent(1.5), 255);
}

TEST(ColorValues, PackedColoursHoldRedGreenBlueFromTheTop) {
    // Red is the highest of the three bytes: 0<<16 | 255<<8 | 128 = 65280 + 128 = 65408, and
    // unpacking gives the same three components back.
    EXPECT_EQ(lightcolor::packedColor({0, 255, 128}), 65408u);
    EXPECT_EQ(lightcolor::unpackedColor(65408u), (RgbColor{0, 255, 128}));
}

TEST(ColorValues, AFieldNotPassedByTheRuleCountsItsLeadingNumber) {
    // An empty text counts as 0; otherwise the leading digits are read and clamped, so 12a gives
    // 12, 300 gives 255 and -5 gives 0.
    EXPECT_EQ(lightcolor::leadingComponent(""), 0);
    EXPECT_EQ(lightcolor::leadingComponent("12a"), 12);
    EXPECT_EQ(lightcolor::leadingComponent("300"), 255);
    EXPECT_EQ(lightcolor::leadingComponent("-5"), 0);
}

}  // namespace
