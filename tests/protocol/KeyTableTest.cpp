/*
 * Checks the keyboard's key-assignment encoding. encodeKeySlot turns one assignment record into a
 * four-byte slot, using the list of macro ids to turn a macro id into its position. buildKeyTable
 * places each record's slot at the key index the key-code map gives, in a 576-byte image that ends
 * in the trailer bytes 0xAA 0x55 at 574 and 575. Records for keys the map lacks, or whose slot
 * would reach the trailer, leave the image unchanged.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <vector>

#include "Protocol/KeyTable.h"
#include "Protocol/ReportFormat.h"

using namespace protocol;

namespace {

// Key values are HID keyboard usages (4 is A). The index noted is where the 108-key map puts the
// key's slot, four bytes each, so Escape's slot starts at byte 4.
constexpr std::int64_t kKeyEscape = 41;      // key index 1
constexpr std::int64_t kKeyA = 4;            // key index 56
constexpr std::int64_t kKeyRightArrow = 79;  // key index 102

// Assignments are written as key, type and value, then two further fields that the cases use for a
// modifier usage or for a macro's mode and loop count; expected is the slot's four bytes.
struct SlotCase {
    const char* what;
    KeyAssignment assignment;
    Slot expected;
};

// Test listings show the case by its description instead of its bytes.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.what; }

// Macro ids in the order the keyboard numbers them. Id 12 is at position 2, so a macro slot for id
// 12 carries 0x02. An id missing from the list, such as 8, gives an all-zero slot.
const std::vector<std::int64_t> kMacroIds = {7, 9, 12};

class KeySlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(KeySlotTest, EncodesSlotBytes) {
    const SlotCase& c = GetParam();
    EXPECT_EQ(encodeKeySlot(c.assignment, kMacroIds), c.expected) << c.what;
}

// Type 3 with a modifier usage from 0xE0 to 0xE7 sets bit (usage − 0xE0) in byte 1, so 0xE7 gives
// 0x80, and the value 0x03 in that field is copied as bits. A lone modifier as the key (0xE5)
// becomes bit 0x20 in byte 1. Keyboard values above a byte clamp to 0xFF. Values 500 to 517 switch
// to type 0x03 with a two-byte code, low byte first. Both 518 and 2^32 + 500 give type 0x03 with
// no code, so the value is not cut to 32 bits. A negative value gives an empty keyboard slot.
INSTANTIATE_TEST_SUITE_P(
    Slots, KeySlotTest,
    ::testing::Values(
        SlotCase{"default function", {kKeyA, 1, 4, 0, 0}, {0, 0, 0, 0}},
        SlotCase{"disabled", {kKeyA, 2, 1, 0, 0}, {0x05, 0x03, 0, 0}},
        SlotCase{"letter A", {kKeyA, 3, 0x04, 0, 0}, {0x02, 0x00, 0x04, 0x00}},
        SlotCase{"Control+A", {kKeyA, 3, 0x04, 0xE0, 0}, {0x02, 0x01, 0x04, 0x00}},
        SlotCase{"right GUI+A", {kKeyA, 3, 0x04, 0xE7, 0}, {0x02, 0x80, 0x04, 0x00}},
        SlotCase{"right Shift alone", {kKeyA, 3, 0xE5, 0, 0}, {0x02, 0x20, 0x00, 0x00}},
        SlotCase{"Alt with Shift as key", {kKeyA, 3, 0xE1, 0xE2, 0}, {0x02, 0x04, 0x02, 0x00}},
        SlotCase{"combined modifier bits", {kKeyA, 3, 0x04, 0x03, 0}, {0x02, 0x03, 0x04, 0x00}},
        SlotCase{"key value above a byte", {kKeyA, 3, 300, 0, 0}, {0x02, 0x00, 0xFF, 0x00}},
        SlotCase{"consumer 500", {kKeyA, 3, 500, 0, 0}, {0x03, 0x94, 0x01, 0}},
        SlotCase{"consumer 504", {kKeyA, 3, 504, 0, 0}, {0x03, 0xCD, 0x00, 0}},
        SlotCase{"consumer 511", {kKeyA, 3, 511, 0, 0}, {0x03, 0x23, 0x02, 0}},
        SlotCase{"consumer 517", {kKeyA, 3, 517, 0, 0}, {0x03, 0x21, 0x02, 0}},
        SlotCase{"keyboard value 518", {kKeyA, 3, 518, 0, 0}, {0x03, 0, 0, 0}},
        SlotCase{"keyboard value beyond int", {kKeyA, 3, 0x1'0000'01F4, 0, 0}, {0x03, 0, 0, 0}},
        SlotCase{"keyboard value below int", {kKeyA, 3, 500 - 0x1'0000'0000, 0, 0}, {0x02, 0, 0, 0}},
        SlotCase{"third macro, 5 times", {kKeyA, 4, 12, 1, 5}, {0x06, 0x02, 0x01, 0x05}},
        SlotCase{"first macro, toggle", {kKeyA, 4, 7, 2, 0}, {0x06, 0x00, 0x02, 0x00}},
        SlotCase{"deleted macro", {kKeyA, 4, 8, 1, 5}, {0, 0, 0, 0}},
        SlotCase{"loop count clamped", {kKeyA, 4, 9, 1, 999}, {0x06, 0x01, 0x01, 0xFF}},
        SlotCase{"left click", {kKeyA, 6, 1, 0, 0}, {0x01, 0x01, 0x01, 0}},
        SlotCase{"double click", {kKeyA, 6, 4, 0, 0}, {0x01, 0x01, 0x03, 0}},
        SlotCase{"scroll down", {kKeyA, 6, 6, 0, 0}, {0x01, 0x03, 0xFF, 0}},
        SlotCase{"mouse button 5", {kKeyA, 6, 8, 0, 0}, {0x01, 0x01, 0x10, 0}},
        SlotCase{"unknown mouse", {kKeyA, 6, 9, 0, 0}, {0x01, 0, 0, 0}},
        SlotCase{"play/pause", {kKeyA, 7, 1, 0, 0}, {0x03, 0xCD, 0, 0}},
        SlotCase{"mute", {kKeyA, 7, 7, 0, 0}, {0x03, 0xE2, 0, 0}},
        SlotCase{"unknown multimedia", {kKeyA, 7, 8, 0, 0}, {0x03, 0, 0, 0}},
        SlotCase{"Mission Control", {kKeyA, 8, 3, 0, 0}, {0x02, 0x10, 0x52, 0}},
        SlotCase{"cut", {kKeyA, 8, 6, 0, 0}, {0x02, 0x08, 0x1B, 0}},
        SlotCase{"unknown shortcut", {kKeyA, 8, 0, 0, 0}, {0x02, 0, 0, 0}},
        SlotCase{"unknown type", {kKeyA, 5, 3, 0, 0}, {0, 0, 0, 0}}));

// Every byte before the trailer offset stays zero, so an unassigned key reads as the all-zero
// default-function slot.
TEST(KeyTable, EmptyLayerIsZerosWithTrailer) {
    const SlotImage image = buildKeyTable({}, {}, KB_108K_SuperKeyCodeMap());
    for (std::size_t i = 0; i < kSlotImageTrailerOffset; ++i) ASSERT_EQ(image[i], 0) << "byte " << i;
    EXPECT_EQ(image[574], 0xAA);
    EXPECT_EQ(image[575], 0x55);
}

// Escape with Control+A lands at bytes 4–7, the disabled A at 224–227 and the multimedia
// assignment at 408–411. Usages 0x70 and 1004 have no entry in the map, so every other byte must
// match a zero image with the trailer.
TEST(KeyTable, SlotsLandAtKeyIndexAndLeaveNeighboursAlone) {
    const std::vector<KeyAssignment> records = {
        {kKeyEscape, 3, 0x04, 0xE0, 0},  // key index 1
        {kKeyA, 2, 1, 0, 0},             // key index 56
        {kKeyRightArrow, 7, 5, 0, 0},    // key index 102
        {0x70, 2, 1, 0, 0},              // not on this keyboard: skipped
        {kKeyA + 1000, 2, 1, 0, 0},      // no such key: skipped
    };
    const SlotImage image = buildKeyTable(records, {}, KB_108K_SuperKeyCodeMap());
    SlotImage expected{};
    // Copies a four-byte slot to byte index × 4, the same placement the builder uses.
    const auto put = [&](std::size_t slot, Slot bytes) {
        std::copy(bytes.begin(), bytes.end(), expected.begin() + slot * 4);
    };
    put(1, {0x02, 0x01, 0x04, 0x00});
    put(56, {0x05, 0x03, 0x00, 0x00});
    put(102, {0x03, 0xE9, 0x00, 0x00});
    expected[574] = 0xAA;
    expected[575] = 0x55;
    EXPECT_EQ(image, expected);
}

// The hand-made map puts A at index 143, whose bytes 572–575 hold the trailer. That record is
// dropped, so 572 stays zero and the trailer survives, while index 142 (bytes 568–571) still gets
// Escape's disabled slot.
TEST(KeyTable, SlotAboveTheRecordRangeIsSkipped) {
    KeyCodeMap map;
    map[kKeyA].key_index = 143;  // would overwrite the trailer
    map[kKeyEscape].key_index = 142;
    const std::vector<KeyAssignment> records = {{kKeyA, 2, 1, 0, 0}, {kKeyEscape, 2, 1, 0, 0}};
    const SlotImage image = buildKeyTable(records, {}, map);
    EXPECT_EQ(image[142 * 4], 0x05);
    EXPECT_EQ(image[572], 0);
    EXPECT_EQ(image[574], 0xAA);
    EXPECT_EQ(image[575], 0x55);
}

}  // namespace
