/*
 * Checks the fixed-size reports sent for commands, system settings and lighting, and the per-key
 * colour image. Command reports start with 0x04 and then the command. The system settings report
 * ends with 0xAA 0x55 at bytes 62 and 63, and lighting mode reports put the same pair at 14 and
 * 15. The colour image puts each light index in its slot's first byte, with the colour after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Protocol/CommandReport.h"
#include "Protocol/Lighting.h"
#include "Protocol/SystemSettings.h"

using namespace protocol;

namespace {

// Builds an all-zero report with only the listed bytes set, so each expectation also checks that
// every other byte is zero.
Report reportOf(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Report r{};
    for (const auto& [at, value] : bytes) r[at] = value;
    return r;
}

// The second argument lands at byte 8 and the optional third at byte 2.
TEST(CommandReport, Framing) {
    EXPECT_EQ(buildCommandReport(0x18, 0), reportOf({{0, 0x04}, {1, 0x18}}));
    EXPECT_EQ(buildCommandReport(0x11, 9), reportOf({{0, 0x04}, {1, 0x11}, {8, 9}}));
    EXPECT_EQ(buildCommandReport(0x02, 0, 1), reportOf({{0, 0x04}, {1, 0x02}, {2, 0x01}}));
}

// The four switches go to bytes 1 to 4 and the two numbers to bytes 5 and 6. A default settings
// value sends only the trailer.
TEST(SystemSettings, DataReport) {
    const SystemSettings s{true, true, false, true, 1, 2};
    EXPECT_EQ(buildSystemSettingsReport(s),
              reportOf({{1, 1}, {2, 1}, {4, 1}, {5, 1}, {6, 2}, {62, 0xAA}, {63, 0x55}}));
    EXPECT_EQ(buildSystemSettingsReport({}), reportOf({{62, 0xAA}, {63, 0x55}}));
}

// Only plain decimal text from 0 to 255 gives its value. Signs, spaces, hex, trailing letters and
// out-of-range numbers give 0, and so does "00012", while "012" reads as 12.
TEST(SystemSettings, StoredTextToByte) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},   {"0", 0},  {"1", 1},  {"3", 3},   {"255", 255}, {"256", 0},
        {"-1", 0}, {" 1", 0}, {"1a", 0}, {"0x1", 0}, {"00012", 0}, {"012", 12},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(settingByte(text), expected) << '"' << text << '"';
}

// Parameters are copied at their own index, and only some of them: p[1], p[9] and p[10] appear,
// while p[4] does not. With no parameters, only the mode and the trailer are set.
TEST(Lighting, ModeReport) {
    LightParameters p{};
    p[1] = 0xFF;
    p[8] = 0;
    p[9] = 15;
    p[10] = 12;
    p[11] = 0;
    p[4] = 0x77;  // not sent
    EXPECT_EQ(buildLightModeReport(3, &p),
              reportOf({{0, 3}, {1, 0xFF}, {9, 0x0F}, {10, 0x0C}, {14, 0xAA}, {15, 0x55}}));
    EXPECT_EQ(buildLightModeReport(7, nullptr), reportOf({{0, 7}, {14, 0xAA}, {15, 0x55}}));
}

TEST(Lighting, UserModeReport) {
    EXPECT_EQ(
        buildUserLightModeReport(),
        reportOf(
            {{0, 0x80}, {1, 0xFF}, {8, 1}, {9, 0x0F}, {10, 0x0F}, {11, 0x0F}, {14, 0xAA}, {15, 0x55}}));
}

// 65408 is 0x00FF80, stored red, green, blue in bytes 1 to 3 of slot 1. Slots 0 to 122 carry their
// own light index in byte 0 even with no colour.
TEST(Lighting, PerKeyColourImage) {
    const std::vector<KeyColour> colours = {
        {41, 65408},       // escape, light index 1: 00 FF 80
        {4, 0x112233},     // a, light index 56
        {4, 0xABCDEF},     // later record for the same key wins
        {0x70, 0xFFFFFF},  // not on this keyboard
    };
    const SlotImage image = buildPerKeyColourImage(colours, KB_108K_SuperKeyCodeMap());
    SlotImage expected{};
    for (std::size_t j = 0; j < 123; ++j) expected[j * 4] = static_cast<std::uint8_t>(j);
    expected[4 + 1] = 0x00, expected[4 + 2] = 0xFF, expected[4 + 3] = 0x80;
    expected[56 * 4 + 1] = 0xAB, expected[56 * 4 + 2] = 0xCD, expected[56 * 4 + 3] = 0xEF;
    expected[574] = 0xAA;
    expected[575] = 0x55;
    EXPECT_EQ(image, expected);
}

TEST(Lighting, SchemeWithoutColoursIsDark) {
    const SlotImage image = buildPerKeyColourImage({}, KB_108K_SuperKeyCodeMap());
    // Slot 143 is skipped because its last two bytes hold the trailer; slots 123 to 142 must be
    // entirely zero.
    for (std::size_t j = 0; j < 144; ++j) {
        const std::uint8_t number = j < 123 ? static_cast<std::uint8_t>(j) : 0;
        if (j == 143) continue;
        EXPECT_EQ(image[j * 4], number) << "slot " << j;
        EXPECT_EQ(image[j * 4 + 1] | image[j * 4 + 2] | image[j * 4 + 3], 0) << "slot " << j;
    }
}

}  // namespace
