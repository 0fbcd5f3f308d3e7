/*
 * Checks how recorded macros become the keyboard's macro table. encodeMacroEvents turns one
 * macro's records into four-byte events and adds 10 ms delays where the cases show them.
 * buildMacroTable lays out 100 four-byte headers, then one block per macro, and rounds up to whole
 * 64-byte reports plus one final report ending in 0xAA 0x55. It returns nothing when the macros do
 * not fit. macroMemoryUse predicts that outcome as bytes used against a limit, and the last test
 * compares the prediction with the builder's result.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <array>
#include <vector>

#include "Protocol/MacroTable.h"

using namespace protocol;

namespace {

using Event = std::array<std::uint8_t, 4>;
using Events = std::vector<Event>;

// A delay event holds its milliseconds low byte first, then the marker 0x50 in byte 3. A key event
// holds the usage in byte 2 and 0xB0 for a press or 0x30 for a release.
constexpr Event kDelay10{0x0A, 0x00, 0x00, 0x50};
constexpr Event kDownA{0x00, 0x00, 0x04, 0xB0};
constexpr Event kUpA{0x00, 0x00, 0x04, 0x30};
constexpr Event kEmpty{0, 0, 0, 0};

// Record kinds as the cases use them: 1 delay, 2 key press, 3 key release. Kinds 4 and 5 appear as
// mouse records, and records such as {0, 0}, {9, 1} and {4, 7} encode as an empty event.
MacroRecord delay(std::int64_t ms) { return {1, ms}; }
MacroRecord down(std::int64_t usage) { return {2, usage}; }
MacroRecord up(std::int64_t usage) { return {3, usage}; }

struct EventsCase {
    const char* what;
    std::vector<MacroRecord> records;
    Events expected;
};

// Test listings show the case by its description instead of its bytes.
void PrintTo(const EventsCase& c, std::ostream* os) { *os << c.what; }

class MacroEventsTest : public ::testing::TestWithParam<EventsCase> {};

TEST_P(MacroEventsTest, EncodesEventsWithInsertedDelays) {
    const EventsCase& c = GetParam();
    EXPECT_EQ(encodeMacroEvents(c.records), c.expected) << c.what;
}

// 300 ms is 0x012C, written 2C 01. Delays are clamped to 0..65535, so 100000 gives FF FF and −3
// gives 00 00, and a key usage above a byte is clamped to 0xFF. A recorded delay ahead of a key
// stands in place of the inserted one. Yet the empty event after delay(50) is followed by the
// release with no delay between them.
INSTANTIATE_TEST_SUITE_P(
    Events, MacroEventsTest,
    ::testing::Values(
        EventsCase{"down/up without delays", {down(4), up(4)}, {kDownA, kDelay10, kUpA}},
        EventsCase{"recorded delays",
                   {delay(30), down(4), delay(300), up(4)},
                   {{30, 0, 0, 0x50}, kDownA, {0x2C, 0x01, 0, 0x50}, kUpA}},
        EventsCase{"delay first then keys",
                   {delay(5), down(4), up(4)},
                   {{5, 0, 0, 0x50}, kDownA, kDelay10, kUpA}},
        EventsCase{"mouse buttons",
                   {{4, 1}, {5, 1}, {4, 2}, {4, 3}},
                   {{0, 0, 0x01, 0x90},
                    kDelay10,
                    {0, 0, 0x01, 0x10},
                    kDelay10,
                    {0, 0, 0x04, 0x90},
                    kDelay10,
                    {0, 0, 0x02, 0x90}}},
        EventsCase{"empty event keeps the test",
                   {down(4), {9, 1}, up(4)},
                   {kDownA, kDelay10, kEmpty, kDelay10, kUpA}},
        EventsCase{"empty event after a delay",
                   {delay(50), {4, 7}, up(4)},
                   {{50, 0, 0, 0x50}, kEmpty, kUpA}},
        EventsCase{"empty first event", {{0, 0}, down(4)}, {kEmpty, kDelay10, kDownA}},
        EventsCase{"delay capped", {delay(100000), delay(-3)}, {{0xFF, 0xFF, 0, 0x50}, {0, 0, 0, 0x50}}},
        EventsCase{"key usage clamped", {down(0x1FF)}, {{0, 0, 0xFF, 0xB0}}}));

// With no macros the 400 header bytes end in report 6 (bytes 384–447). Seven reports plus the
// trailer report make 8, that is 512 bytes, with 0xAA 0x55 in the last two.
TEST(MacroTable, NoMacrosGivesEightReportsOfZerosAndTrailer) {
    const auto table = buildMacroTable({});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->reportCount, 8u);
    ASSERT_EQ(table->bytes.size(), 512u);
    for (std::size_t i = 0; i < 510; ++i) ASSERT_EQ(table->bytes[i], 0) << "byte " << i;
    EXPECT_EQ(table->bytes[510], 0xAA);
    EXPECT_EQ(table->bytes[511], 0x55);
}

// Offsets count from the start of the table. The first block starts at 400 (0x0190, bytes 90 01)
// and takes 8 + 3 × 4 = 20 bytes, so the third macro's block starts at 420 (0x01A4). The second
// macro, with no events, gets no block.
TEST(MacroTable, HeadersBlocksAndTrailer) {
    const std::vector<std::vector<MacroRecord>> macros = {
        {down(4), up(4)},  // 3 events at 400
        {},                // no events
        {delay(7)},        // 1 event at 420
    };
    const auto table = buildMacroTable(macros);
    ASSERT_TRUE(table);
    const auto& b = table->bytes;
    // Headers: offsets little endian, FF for the macro without events, zeros for the rest.
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin(), b.begin() + 16)),
              (std::vector<std::uint8_t>{0x90, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xA4, 0x01, 0, 0, 0,
                                         0, 0, 0}));
    // Headers 4 to 99 stay zero because only three macros exist.
    for (std::size_t i = 16; i < 400; ++i) ASSERT_EQ(b[i], 0) << "header byte " << i;
    // Block 1: count 3, six zero bytes, then the events.
    const std::vector<std::uint8_t> block1 = {3, 0,    0,    0, 0, 0,    0, 0, 0, 0,
                                              4, 0xB0, 0x0A, 0, 0, 0x50, 0, 0, 4, 0x30};
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 400, b.begin() + 420), block1);
    const std::vector<std::uint8_t> block2 = {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0x50};
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 420, b.begin() + 432), block2);
    // End 432: the block ends in report 6 (bytes 384-447), the trailer report is the 8th.
    EXPECT_EQ(table->reportCount, 8u);
    for (std::size_t i = 432; i < 510; ++i) ASSERT_EQ(b[i], 0) << "byte " << i;
    EXPECT_EQ(b[510], 0xAA);
    EXPECT_EQ(b[511], 0x55);
}

TEST(MacroTable, ReportCountFollowsTheLastBlock) {
    // The block ends at 400 + 8 + 4 * 14 = 464, inside the 8th report, so 9 reports are sent.
    std::vector<MacroRecord> records;
    for (int i = 0; i < 14; ++i) records.push_back(delay(1));
    const auto table = buildMacroTable(std::vector<std::vector<MacroRecord>>{records});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->reportCount, 9u);
    EXPECT_EQ(table->bytes[574], 0xAA);
    EXPECT_EQ(table->bytes[575], 0x55);
}

// The first argument is the number of stored records and the second the number of macros, at 4
// bytes per record plus 8 per macro against 2,500. So 623 × 4 + 8 = 2,500 passes, 624 records give
// 2,504 and fail, and 100 empty macros need only 800.
TEST(MacroTable, SizeCheckLimit) {
    EXPECT_TRUE(macroTablePassesSizeCheck(600, 1));   // 2,408
    EXPECT_TRUE(macroTablePassesSizeCheck(623, 1));   // 2,500
    EXPECT_FALSE(macroTablePassesSizeCheck(624, 1));  // 2,504
    EXPECT_TRUE(macroTablePassesSizeCheck(0, 100));
}

// The table may hold at most 100 macros and 50 reports (3,200 bytes). One macro of 682 delays ends
// at 400 + 8 + 682 × 4 = 3,136, exactly 49 reports, and 49 + 1 trailer report = 50. One more delay
// ends at 3,140, which spills into a 50th report and needs 51, so the table is refused.
TEST(MacroTable, LimitsOfTheKeyboardTable) {
    struct Case {
        const char* what;
        std::size_t macros;
        std::size_t delaysInFirst;
        bool sent;
        std::size_t reports;
    };
    const Case cases[] = {
        {"100 macros", 100, 0, true, 8},
        {"101 macros", 101, 0, false, 0},
        {"fills 3,200 bytes", 1, 682, true, 50},  // ends at 3,136
        {"one event more", 1, 683, false, 0},     // ends at 3,140
    };
    for (const Case& c : cases) {
        // Every macro starts empty and only the first gets records. They are all delays, so no
        // delay is inserted between them and the event count equals delaysInFirst.
        std::vector<std::vector<MacroRecord>> macros(c.macros, std::vector<MacroRecord>{});
        macros[0].assign(c.delaysInFirst, delay(1));
        const auto table = buildMacroTable(macros);
        ASSERT_EQ(table.has_value(), c.sent) << c.what;
        if (table) {
            EXPECT_EQ(table->reportCount, c.reports) << c.what;
            EXPECT_EQ(table->bytes.size(), c.reports * 64) << c.what;
        }
    }
}

// The memory a list of macros takes is what decides whether the table is sent: the size check
// over the stored records and the table's own room, whichever is fuller.
TEST(MacroTable, MemoryUseDecidesWhatIsSent) {
    struct Case {
        const char* what;
        std::vector<std::vector<MacroRecord>> macros;
        std::int64_t used;
        std::int64_t limit;
        int percent;
        bool fits;
    };
    const auto delays = [](std::size_t n) { return std::vector<MacroRecord>(n, delay(1)); };
    const auto presses = [](std::size_t n) { return std::vector<MacroRecord>(n, down(4)); };
    // The table's room is 3,136 − 400 = 2,736, the most that blocks can use after the headers. 500
    // presses become 999 events, and 8 + 4 × 999 = 4,004 against 2,736 is 146.3 %, shown as 147.
    // Percent rounds up, so 8 of 2,500 shows 1. 101 empty macros use only 33 % yet do not fit,
    // because the table holds 100 headers.
    const Case cases[] = {
        {"no macros", {}, 0, 2500, 0, true},
        {"one empty macro", {{}}, 8, 2500, 1, true},
        {"600 delays", {delays(600)}, 2408, 2500, 97, true},
        {"623 delays fill the size check", {delays(623)}, 2500, 2500, 100, true},
        {"624 delays pass it", {delays(624)}, 2504, 2500, 101, false},
        // Presses without delays between them get one inserted before each: the table's room
        // runs out first (8 + 4 x 999 bytes of events).
        {"500 presses without delays", {presses(500)}, 4004, 2736, 147, false},
        {"100 empty macros", std::vector<std::vector<MacroRecord>>(100), 800, 2500, 32, true},
        {"101 empty macros", std::vector<std::vector<MacroRecord>>(101), 808, 2500, 33, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MacroMemoryUse use = macroMemoryUse(c.macros);
        EXPECT_EQ(use.usedBytes(), c.used);
        EXPECT_EQ(use.limitBytes(), c.limit);
        EXPECT_EQ(use.percent(), c.percent);
        EXPECT_EQ(use.fits(), c.fits);
    }
}

// Where the size check passes, the table's room alone decides: exactly when the table is built.
TEST(MacroTable, MemoryUseAgreesWithTheTableBuilt) {
    // n presses become 2n − 1 events, taking 8 + 4(2n − 1) bytes. 341 presses need 2,732 and fit
    // in the 2,736 of room, while 342 need 2,740 and do not. The size check passes for every n
    // here (at most 8 + 4 × 399 = 1,604), so the range crosses the boundary that the table's room
    // sets.
    for (std::size_t presses = 300; presses < 400; ++presses) {
        const std::vector<std::vector<MacroRecord>> macros{std::vector<MacroRecord>(presses, down(4))};
        EXPECT_EQ(macroMemoryUse(macros).fits(), buildMacroTable(macros).has_value()) << presses;
    }
}

}  // namespace
