/*
 * Exercises parseReportDescriptor, which walks HID report descriptor bytes item by item. It
 * returns the longest input, output and feature report in bytes, plus whether any report ID item
 * appears, or no value at all for a malformed descriptor. Each report's items are summed in bits
 * and rounded up to bytes, without counting the report ID byte: the configuration interface has ID
 * 4 and still reports 64. Hand-built descriptors cover sizes and limits, every prefix of a buffer
 * checks cut-off items, and random bytes check that parsing stays inside its input.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <span>
#include <vector>

#include "hidshared/ReportDescriptor.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using hidshared::parseReportDescriptor;

// Vendor-page interface with a 64-byte feature report, ID 4.
const Bytes kConfigInterface = {0x06, 0x00, 0xFF,                          // usage page (vendor)
                                0x09, 0x01,                                // usage
                                0xA1, 0x01,                                // collection (application)
                                0x85, 0x04,                                //   report ID 4
                                0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  //   report size 8
                                0x95, 0x40,                                //   report count 64
                                0x09, 0x01, 0xB1, 0x02,                    // feature
                                0xC0};
// Boot keyboard: 8-byte input, 1-byte output, no feature report.
const Bytes kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};
// Two feature reports (ID 5: 32 bytes, ID 4: 16 + 48 bytes in two items) and a 2-byte input.
const Bytes kTwoFeatureReports = {0x06, 0x00, 0xFF, 0xA1, 0x01, 0x85, 0x05, 0x75, 0x08, 0x95,
                                  0x20, 0xB1, 0x02, 0x85, 0x04, 0x95, 0x10, 0xB1, 0x02, 0x95,
                                  0x30, 0xB1, 0x02, 0x95, 0x02, 0x81, 0x02, 0xC0};
// No report IDs: a 64-byte feature report, with Push/Pop around a 16-bit field.
const Bytes kNoIdsWithPushPop = {
    0x06, 0x00, 0xFF, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40,
    0xA4, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02, 0xB4,  // push, 16-bit input, pop
    0xB1, 0x02,                                      // feature: 8 x 64 again
    0xFE, 0x02, 0x10, 0xAA, 0xBB,                    // long item, skipped
    0xC0};

// `items` inside a vendor-page application collection.
Bytes inCollection(std::initializer_list<Bytes> items) {
    // Opens a vendor-page application collection, appends the items, and closes it with 0xC0.
    Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
    for (const Bytes& item : items) d.insert(d.end(), item.begin(), item.end());
    d.push_back(0xC0);
    return d;
}

// Report size 8 bits times count 64 (0x40) makes a 64-byte feature report. The next two constants
// use count 63 (0x3F), and input (0x81) instead of feature (0xB1).
const Bytes kFeature64 = {0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0xB1, 0x02};
const Bytes kFeature63 = {0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0xB1, 0x02};
const Bytes kInput64 = {0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02};

TEST(ReportDescriptor, ReportSizes) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t input, output, feature;
        bool ids;
    };
    // Some results worked through: nine 1-bit fields make 9 bits, rounded up to 2 bytes. A 2-byte
    // count of 0xFFFF at 8 bits gives 65535 bytes, the largest accepted. In the push/pop
    // descriptor the 16-bit input is 2 bytes, and after the pop the feature uses 8 × 64 again. An
    // empty buffer yields all zeros rather than no value.
    const Case cases[] = {
        {"configuration interface", kConfigInterface, 0, 0, 64, true},
        {"boot keyboard", kBootKeyboard, 8, 1, 0, false},
        {"two feature reports", kTwoFeatureReports, 2, 0, 64, true},
        {"no IDs, push/pop, long item", kNoIdsWithPushPop, 2, 0, 64, false},
        {"empty", {}, 0, 0, 0, false},
        {"64 bytes, no report ID", inCollection({kFeature64}), 0, 0, 64, false},
        {"63 bytes", inCollection({kFeature63}), 0, 0, 63, false},
        {"report ID 4, 64 bytes", inCollection({{0x85, 0x04}, kFeature64}), 0, 0, 64, true},
        {"two reports, longest counts",
         inCollection({{0x85, 0x01}, kFeature63, {0x85, 0x02}, kFeature64}), 0, 0, 64, true},
        {"input only", inCollection({kInput64}), 64, 0, 0, false},
        {"two items of one report add up",
         inCollection({{0x75, 0x08, 0x95, 0x20, 0xB1, 0x02}, {0x75, 0x08, 0x95, 0x20, 0xB1, 0x02}}), 0,
         0, 64, false},
        {"pop restores the size",
         inCollection({{0x75, 0x08, 0xA4, 0x75, 0x10, 0xB4, 0x95, 0x40, 0xB1, 0x02}}), 0, 0, 64, false},
        {"four-byte count", inCollection({{0x75, 0x08, 0x97, 0x40, 0x00, 0x00, 0x00, 0xB1, 0x02}}), 0, 0,
         64, false},
        {"bits round up to bytes", inCollection({{0x75, 0x01, 0x95, 0x09, 0xB1, 0x02}}), 0, 0, 2, false},
        {"longest report allowed", inCollection({{0x75, 0x08, 0x96, 0xFF, 0xFF, 0xB1, 0x02}}), 0, 0,
         65535, false},
        {"report IDs 1 and 255", inCollection({{0x85, 0x01}, kFeature63, {0x85, 0xFF}, kInput64}), 64, 0,
         63, true},
    };
    for (const Case& c : cases) {
        const auto sizes = parseReportDescriptor(c.bytes);
        // ASSERT ends the test here, so the dereferences below never touch an empty result.
        ASSERT_TRUE(sizes) << c.what;
        EXPECT_EQ(sizes->maxInputReportSize, c.input) << c.what;
        EXPECT_EQ(sizes->maxOutputReportSize, c.output) << c.what;
        EXPECT_EQ(sizes->maxFeatureReportSize, c.feature) << c.what;
        EXPECT_EQ(sizes->usesReportIds, c.ids) << c.what;
    }
}

TEST(ReportDescriptor, MalformedDescriptorsHaveNoSizes) {
    // 33 pushes with no pop, one more than the nesting depth the parser accepts.
    Bytes tooDeep(33, 0xA4);
    tooDeep.insert(tooDeep.end(), kFeature64.begin(), kFeature64.end());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // 0x86 carries a 2-byte ID of 256. "Absurd sizes" multiplies 0xFFFFFFFF by 0xFFFFFFFF, which
    // must be refused rather than wrap. 8 bits × 0x10000 is 65536 bytes. Two 32768-byte items of
    // one report also sum to 65536.
    const Case cases[] = {
        {"item cut short", {0x06, 0x00}},
        {"pop without push", {0xB4}},
        {"long item cut short", {0xFE, 0x05, 0x10, 0x01}},
        {"long item header cut short", {0xFE, 0x00}},
        {"4-byte item cut short", {0x27, 0xFF, 0xFF}},
        {"push deeper than 32", tooDeep},
        {"report ID 0", inCollection({{0x85, 0x00}, kFeature64})},
        {"report ID above 255", inCollection({{0x86, 0x00, 0x01}, kFeature64})},
        {"absurd sizes",
         {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0xB1, 0x02, 0xB1, 0x02, 0xB1,
          0x02}},
        {"one byte over the longest report",
         inCollection({{0x75, 0x08, 0x97, 0x00, 0x00, 0x01, 0x00, 0x81, 0x02}})},
        {"items of one report adding up past the longest",
         inCollection({{0x75, 0x08, 0x96, 0x00, 0x80, 0xB1, 0x02, 0xB1, 0x02}})},
    };
    for (const Case& c : cases) EXPECT_FALSE(parseReportDescriptor(c.bytes)) << c.what;
}

TEST(ReportDescriptor, ItemCutByTheEndOfTheBufferIsRefusedWithoutReadingOn) {
    // Items end after bytes 2, 5, 7 and 11. The bytes after a cut would complete the item cut
    // short; the parser must not look at them.
    const Bytes whole = {0x75, 0x08, 0x96, 0x40, 0x00, 0xB1, 0x02, 0xFE, 0x01, 0x10, 0xAA};
    // A span over the whole vector keeps the bytes after each cut in memory, so a parser reading
    // past its span would find plausible data instead of failing.
    const std::span<const std::uint8_t> bytes(whole);
    // Tries every prefix length from 0 to the full 11 bytes; only the five item boundaries may
    // yield a value.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const bool atItemEnd = cut == 0 || cut == 2 || cut == 5 || cut == 7 || cut == 11;
        EXPECT_EQ(parseReportDescriptor(bytes.first(cut)).has_value(), atItemEnd) << cut;
    }
    // At 5 bytes no main item has been seen, so the feature size is 0. At 7 the feature item
    // applies 8 bits × 0x40 = 64 bytes.
    EXPECT_EQ(parseReportDescriptor(bytes.first(5))->maxFeatureReportSize, 0u);
    EXPECT_EQ(parseReportDescriptor(bytes.first(7))->maxFeatureReportSize, 64u);
}

TEST(ReportDescriptor, ArbitraryBytesNeverCrash) {
    // A fixed seed makes any crash reproducible. Buffer lengths run from 0 to 95 bytes.
    std::mt19937 random(2024);
    for (int i = 0; i < 2000; ++i) {
        Bytes bytes(random() % 96);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        parseReportDescriptor(bytes);  // any result; it must only stay inside the bytes
    }
}

}  // namespace
